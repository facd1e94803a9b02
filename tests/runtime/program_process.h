// Runs a build of the program (or a command looked up in PATH) as a child process, with its standard error
// and standard output caught, for the tests that look at the program as a whole.
#pragma once

#include <sys/types.h>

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
// from the environment that the child inherits.
running_program start_program(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment = {});
// Reads the child's output to its end and waits for it.
program_result finish_program(running_program& running);
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment = {});

// Standard output of a command looked up in PATH (ffprobe, for instance).
std::string command_output(const std::vector<std::string>& argv);
