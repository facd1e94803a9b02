#include "xvfb_display.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long the server may take to report its display number.
constexpr int start_timeout_ms = 20000;

} // namespace

xvfb_display::xvfb_display(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        problem_ = "pipe failed";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The server writes its display number to this descriptor once it listens.
        dup2(ready[1], 3);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // Without -noreset the server resets when its last client leaves, and
        // a test that shuts SDL down and opens it again at once finds no
        // server for a moment: SDL then quietly picks its offscreen driver.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
               screen.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    pollfd wait_for{ready[0], POLLIN, 0};
    while (poll(&wait_for, 1, start_timeout_ms) > 0) {
        char c;
        if (read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    if (!number.empty()) {
        name_ = ":" + number;
        return;
    }
    problem_ = "Xvfb did not start (is it installed?)";
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

xvfb_display::~xvfb_display() { stop(); }

void xvfb_display::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
