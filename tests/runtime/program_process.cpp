#include "tests/runtime/program_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

std::vector<char*> argument_list(std::vector<std::string>& args) {
    std::vector<char*> list;
    for (std::string& a : args) list.push_back(a.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

running_program start_program(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment) {
    running_program running;
    int err_pipe[2], out_pipe[2];
    if (pipe(err_pipe) != 0) return running;
    if (pipe(out_pipe) != 0) {
        close(err_pipe[0]);
        close(err_pipe[1]);
        return running;
    }
    running.pid = fork();
    if (running.pid < 0) {
        for (int fd : {err_pipe[0], err_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
        return running;
    }
    if (running.pid == 0) {
        dup2(err_pipe[1], 2);
        dup2(out_pipe[1], 1);
        close(err_pipe[0]);
        close(out_pipe[0]);
        for (const std::string& change : environment) {
            const size_t equals = change.find('=');
            if (equals == std::string::npos)
                unsetenv(change.c_str());
            else
                setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
        }
        std::vector<std::string> copy = {program};
        copy.insert(copy.end(), args.begin(), args.end());
        execvp(program.c_str(), argument_list(copy).data());
        _exit(127);
    }
    close(err_pipe[1]);
    close(out_pipe[1]);
    running.err_fd = err_pipe[0];
    running.out_fd = out_pipe[0];
    return running;
}

program_result finish_program(running_program& running) {
    program_result result;
    if (running.pid < 0) return result;
    result.err = read_all(running.err_fd);
    result.out = read_all(running.out_fd);
    close(running.err_fd);
    close(running.out_fd);
    int status = 0;
    waitpid(running.pid, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    running = {};
    return result;
}

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment) {
    running_program running = start_program(program, args, environment);
    return finish_program(running);
}

std::string command_output(const std::vector<std::string>& argv) {
    int out_pipe[2];
    if (pipe(out_pipe) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        close(out_pipe[0]);
        std::vector<std::string> copy = argv;
        execvp(copy[0].c_str(), argument_list(copy).data());
        _exit(127);
    }
    close(out_pipe[1]);
    std::string text = read_all(out_pipe[0]);
    close(out_pipe[0]);
    waitpid(pid, nullptr, 0);
    return text;
}
