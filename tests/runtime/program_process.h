// Runs a program as a child process, with its arguments as a list (no shell)
// and its standard error and standard output caught: a build of the program, a
// test fixture, or a command looked up in PATH. The child reads /dev/null as
// its standard input, starts with every signal's default action and none
// blocked, and leaves no core file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct program_result {
    int exit_code = -1; // -1 when ended by a signal
    int signal = 0;
    std::string err;
    std::string out;
};

// Resource limits of the child, in bytes; 0 leaves a limit as it is.
struct child_limits {
    uint64_t stack = 0;
    uint64_t file_size = 0; // a write past it fails, or raises SIGXFSZ
};

struct running_program {
    pid_t pid = -1;
    int err_fd = -1;
    int out_fd = -1;
};

// `environment` holds "NAME=value" to set a variable and "NAME" to remove one
// from the environment that the child inherits.
running_program start_program(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment = {}, child_limits limits = {});
// Reads both of the child's outputs to their ends, together, and waits for
// it. An output whose descriptor the caller closed (set to -1) is not read.
program_result finish_program(running_program& running);
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment = {}, child_limits limits = {});
// Whether the child has ended within `milliseconds`; it is left for
// finish_program to collect.
bool program_ended_within(const running_program& running, int milliseconds);

// Standard output of a command looked up in PATH (ffprobe, for instance); its
// standard error is passed on to the test's.
std::string command_output(const std::vector<std::string>& argv);
