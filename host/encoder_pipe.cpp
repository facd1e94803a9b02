#include "host/encoder_pipe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "machine/video/line_renderer.h"

extern char** environ;

namespace {

int record_pipe = -1;
pid_t record_child = -1;

constexpr int record_scale = 2;

// Writes everything, going on after interruptions; stops at the first error.
void write_all(int fd, const uint8_t* bytes, uint64_t length) {
    while (length > 0) {
        ssize_t done = write(fd, bytes, length);
        if (done < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += done;
        length -= static_cast<uint64_t>(done);
    }
}

} // namespace

int encoder_start(const char* output_path) {
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", screen_width, screen_height);
    char filter[64];
    std::snprintf(filter, sizeof filter, "scale=%d:%d:flags=neighbor", record_scale * screen_width,
                  record_scale * screen_height);
    // Arguments as a list, no shell: the path reaches the encoder as one unchanged argument.
    const char* arguments[] = {"ffmpeg",   "-loglevel", "error", "-y",   "-f",        "rawvideo",
                               "-pix_fmt", "bgra",      "-s",    size,   "-r",        "59.185606",
                               "-i",       "-",         "-vf",   filter, "-c:v",      "libx264",
                               "-pix_fmt", "yuv420p",   "-crf",  "18",   output_path, nullptr};

    int ends[2];
    // Close-on-exec, so that the child holds no write end and sees the end of its input.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    // A process group of its own: a Ctrl-C in the terminal stops the run, which
    // then closes the pipe; the encoder finishes its file instead of dying with us.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    int failed =
        posix_spawnp(&child, "ffmpeg", &actions, &attributes, const_cast<char* const*>(arguments), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (failed != 0) {
        close(ends[1]);
        std::fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    record_pipe = ends[1];
    record_child = child;
    return 0;
}

void encoder_write_frame(const uint32_t* pixels) {
    if (record_pipe < 0) return;
    // An encoder that has ended must not end the run: hold SIGPIPE back for
    // the write and discard the one it raised.
    sigset_t pipe_signal;
    sigset_t previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    write_all(record_pipe, reinterpret_cast<const uint8_t*>(pixels),
              static_cast<uint64_t>(screen_width) * screen_height * 4);
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&previous, SIGPIPE)) {
        const timespec no_wait{};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void encoder_finish() {
    if (record_pipe < 0) return;
    close(record_pipe);
    record_pipe = -1;
    int status = 0;
    while (waitpid(record_child, &status, 0) < 0 && errno == EINTR) {
    }
    record_child = -1;
}
