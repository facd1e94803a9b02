/*
 * Runs a program with fork and exec and collects its two outputs and how it ended. A
 * running_program carries the process id and the read ends of two pipes from start_program to
 * finish_program, which reads both to their ends, reaps the child and resets the record. Between
 * the two calls a test may send signals to the child or ask program_ended_within, which looks
 * without reaping. run_program is the two calls in a row, and command_output keeps only the
 * standard output of such a run.
 */
#include "tests/runtime/program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// In the child, between fork and exec.
void prepare_child(const std::vector<std::string>& environment, child_limits limits) {
    // Whatever the test runner ignores or blocks, the program starts with the defaults.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
    // The mask of blocked signals survives exec, so a SIGTERM blocked in the test runner would
    // stay pending in the program and a test's kill would not end it.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // Soft and hard limit get the same value, so a child without privileges cannot raise its limit
    // again.
    if (limits.stack != 0) {
        const rlimit stack{limits.stack, limits.stack};
        setrlimit(RLIMIT_STACK, &stack);
    }
    if (limits.file_size != 0) {
        const rlimit file_size{limits.file_size, limits.file_size};
        setrlimit(RLIMIT_FSIZE, &file_size);
    }
    for (const std::string& change : environment) {
        // The split is at the first '=', so "A=b=c" sets A to "b=c" and "A=" sets it to an empty
        // value; only a text without '=' removes a variable.
        const size_t equals = change.find('=');
        if (equals == std::string::npos)
            unsetenv(change.c_str());
        else
            setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
    }
}

} // namespace

running_program start_program(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment, child_limits limits) {
    running_program running;
    // Close-on-exec: only the child's standard error and output hold the write
    // ends, so the reads end when it (and whatever it started) is done.
    int err_pipe[2], out_pipe[2];
    if (pipe2(err_pipe, O_CLOEXEC) != 0) return running;
    // A failure returns with pid still -1, which finish_program answers with a default result, so
    // nobody else would close the first pipe.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(err_pipe[0]);
        close(err_pipe[1]);
        return running;
    }
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> list;
    // The list points into the strings of argv, so argv must not change or go away before the
    // exec; execvp needs the null pointer at the end.
    for (std::string& a : argv) list.push_back(a.data());
    list.push_back(nullptr);

    running.pid = fork();
    if (running.pid < 0) {
        for (int fd : {err_pipe[0], err_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
        return running;
    }
    if (running.pid == 0) {
        // dup2's copies do not inherit close-on-exec, so descriptors 2 and 1 stay open in the
        // program while the four original pipe ends close at the exec.
        dup2(err_pipe[1], STDERR_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        prepare_child(environment, limits);
        execvp(list[0], list.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers
        // copied from the test runner, which exit would run and flush a second time; 127 is the
        // shell's code for a command not found.
        _exit(127);
    }
    // With a write end still open here, the reads in finish_program would not see the end of the
    // output.
    close(err_pipe[1]);
    close(out_pipe[1]);
    running.err_fd = err_pipe[0];
    running.out_fd = out_pipe[0];
    return running;
}

program_result finish_program(running_program& running) {
    program_result result;
    if (running.pid < 0) return result;
    // Both at once: a child that fills one pipe while the other is read would never end.
    pollfd fds[2] = {{running.err_fd, POLLIN, 0}, {running.out_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.err, &result.out};
    // A descriptor of -1 is not counted, and poll passes over negative entries, so the same array
    // serves for one output or two.
    int open_count = (fds[0].fd >= 0) + (fds[1].fd >= 0);
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            // A pipe whose writers have gone may report POLLHUP without POLLIN; it must still be
            // read, as the read's 0 is what closes it and lowers the count.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
    // Something is still open here only when poll itself failed and broke the loop.
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(running.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited == running.pid) {
        if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    // Clears the process id and the closed descriptors, so a second call returns at the pid check.
    running = {};
    return result;
}

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, child_limits limits) {
    running_program running = start_program(program, args, environment, limits);
    return finish_program(running);
}

bool program_ended_within(const running_program& running, int milliseconds) {
    for (int waited = 0;; waited += 10) {
        siginfo_t info{};
        // WNOWAIT leaves the ended child to be reaped later. waitid also returns 0 when nothing
        // has ended yet, and then si_pid keeps its zero, hence the second condition.
        if (waitid(P_PID, static_cast<id_t>(running.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == running.pid)
            return true;
        // Tested after the look, so a limit of 0 still looks once, and 25 looks at 0, 10, 20 and
        // 30 milliseconds.
        if (waited >= milliseconds) return false;
        usleep(10000);
    }
}

std::string command_output(const std::vector<std::string>& argv) {
    // argv needs at least the command's name. The exit code is dropped, so a caller notices a
    // failed command only by its output.
    const program_result r = run_program(argv[0], {argv.begin() + 1, argv.end()});
    std::fputs(r.err.c_str(), stderr);
    return r.out;
}
