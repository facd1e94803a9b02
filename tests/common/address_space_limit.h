// Out of memory on demand: a function run in a child process whose address
// space may grow only by a given number of bytes, so that a larger allocation
// fails as on a machine without the memory, and nothing of the test's own
// memory is touched. Not for sanitizer builds, whose allocator reserves far
// more address space than it uses and stops the process on a failed
// allocation.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

struct limited_run {
    int exit_code = -1; // -1 when a signal ended the child
    int signal = 0;
    std::string err; // what the child wrote to standard error
};

// The address space the calling process holds now, from /proc.
inline uint64_t address_space_in_use() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
    std::fclose(status);
    return kib * 1024;
}

// `body`'s result is the child's exit code (0-255).
inline limited_run run_with_address_space_room(uint64_t room, const std::function<int()>& body) {
    limited_run result;
    int ends[2];
    if (pipe(ends) != 0) return result;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], 2);
        close(ends[1]);
        const uint64_t in_use = address_space_in_use();
        const rlimit limit{in_use + room, RLIM_INFINITY};
        if (in_use == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        _exit(body());
    }
    close(ends[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
        result.err.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}
