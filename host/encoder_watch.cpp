#include "host/encoder_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {

struct group_look {
    bool alive;
    bool busy;
    uint64_t work;
};

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// "/proc/PID/NAME" into `out`, which holds 64 bytes.
void proc_path(char* out, const char* pid, const char* name) {
    char* at = out;
    for (const char* part : {"/proc/", pid, "/", name})
        for (; *part && at < out + 63; ++part) *at++ = *part;
    *at = '\0';
}

// As much of a small file as fits, as a C string; empty when it cannot be read.
void read_small(const char* path, char* out, size_t size) {
    size_t got = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n;
        while (got + 1 < size && (n = read(fd, out + got, size - 1 - got)) > 0) got += static_cast<size_t>(n);
        close(fd);
    }
    out[got] = '\0';
}

const char* next_field(const char* at) {
    while (*at && *at != ' ') ++at;
    while (*at == ' ') ++at;
    return at;
}

uint64_t number_at(const char* at) {
    uint64_t value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + static_cast<uint64_t>(*at - '0');
    return value;
}

// The counters of /proc/PID/io that grow as a process reads and writes.
uint64_t bytes_moved(const char* pid) {
    char path[64];
    char io[512];
    proc_path(path, pid, "io");
    read_small(path, io, sizeof io);
    uint64_t total = 0;
    for (const char* key : {"rchar: ", "wchar: "})
        if (const char* at = std::strstr(io, key)) total += number_at(at + std::strlen(key));
    return total;
}

// Every process whose group is `group`, but `self`, from its /proc/PID/stat:
// "PID (COMMAND) STATE PPID PGRP ...", the command possibly holding blanks
// and parentheses.
group_look look_at_group(pid_t group, pid_t self) {
    group_look look{};
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return look;
    alignas(dirent64) char entries[8192];
    ssize_t length;
    while ((length = getdents64(proc, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* pid = entry->d_name;
            if (*pid < '1' || *pid > '9' || static_cast<pid_t>(number_at(pid)) == self) continue;
            char path[64];
            char stat[1024];
            proc_path(path, pid, "stat");
            read_small(path, stat, sizeof stat);
            const char* field = std::strrchr(stat, ')');
            if (!field || field[1] != ' ') continue;
            field += 2;
            const char state = *field;
            const char* pgrp = next_field(next_field(field));
            if (static_cast<pid_t>(number_at(pgrp)) != group || state == 'Z' || state == 'X') continue;
            look.alive = true;
            // Running or runnable (on a loaded machine it may wait for the processor), or in a disk wait.
            if (state == 'R' || state == 'D') look.busy = true;
            // Past session, terminal, its group, flags and four fault counts: user and
            // system time, then those of the children it has waited for.
            const char* times = pgrp;
            for (int skip = 0; skip < 9; ++skip) times = next_field(times);
            for (int i = 0; i < 4; ++i, times = next_field(times)) look.work += number_at(times);
            look.work += bytes_moved(pid);
        }
    }
    close(proc);
    return look;
}

} // namespace

bool encoder_watch_stalled(encoder_watch* watch, pid_t group, pid_t self) {
    const group_look look = look_at_group(group, self);
    const int64_t now = monotonic_ms();
    watch->alive = look.alive;
    if (watch->last_progress_ms == 0 || look.busy || look.work != watch->work) {
        watch->work = look.work;
        watch->last_progress_ms = now;
        return false;
    }
    return now - watch->last_progress_ms >= encoder_stall_ms;
}

void encoder_watch_progress(encoder_watch* watch) {
    if (watch->last_progress_ms != 0) watch->last_progress_ms = monotonic_ms();
}

void encoder_watch_sleep(int ms) {
    const timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
    nanosleep(&pause, nullptr);
}
