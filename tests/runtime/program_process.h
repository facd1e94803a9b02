// Runs a program as a child process, with its arguments as a list (no shell)
// and its standard error and standard output caught: a build of the program, a
// test fixture, or a command looked up in PATH. The child reads /dev/null as
// its standard input and leaves no core file.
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

struct running_program {
    pid_t pid = -1;
    int err_fd = -1;
    int out_fd = -1;
};

// `environment` holds "NAME=value" to set a variable and "NAME" to remove one
// from the environment that the child inherits. The child's stack is held to
// `stack_limit` bytes (0: unchanged).
running_program start_program(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment = {}, uint64_t stack_limit = 0);
// Reads both of the child's outputs to their ends, together, and waits for it.
program_result finish_program(running_program& running);
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment = {}, uint64_t stack_limit = 0);

// Standard output of a command looked up in PATH (ffprobe, for instance); its
// standard error is passed on to the test's.
std::string command_output(const std::vector<std::string>& argv);
