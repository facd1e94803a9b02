#include "host/encoder_pipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/encoder_watch.h"
#include "host/stop_request.h"
#include "machine/video/line_renderer.h"

extern char** environ;

namespace {

// Read by encoder_abandon from signal handlers: lock-free atomics.
std::atomic<int> record_pipe{-1};
std::atomic<pid_t> record_child{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);
// The encoder's output argument, "file:" and the path; the path is what the
// messages name.
char* record_target;
bool record_write_failed;
// After a stop request the encoder made no progress for `encoder_stall_ms` and
// was stopped: it would have held the run (a FIFO without a reader, an encoder
// that hangs) and outlived it.
bool record_stalled;
encoder_watch record_watch;
uint64_t record_frames; // frames handed to the encoder
// The output file before the encoder started: a failed start-up removes only
// a file that the encoder made or changed.
bool record_target_existed;
timespec record_target_changed;

constexpr int record_scale = 2;

constexpr char file_protocol[] = "file:";
constexpr size_t file_protocol_length = sizeof file_protocol - 1;

// Once a stop has been requested: true when the encoder has made no progress
// for `encoder_stall_ms`. It is then stopped, with everything it started.
bool encoder_given_up() {
    if (!stop_requested() || !encoder_watch_stalled(&record_watch, record_child, 0)) return false;
    record_stalled = true;
    kill(-record_child, SIGKILL);
    return true;
}

// Writes everything, going on after interruptions; false at the first error.
// Once a stop has been requested the pipe no longer blocks, and an encoder
// that stops making progress is given up.
bool write_all(int fd, const uint8_t* bytes, uint64_t length) {
    bool nonblocking = false;
    while (length > 0) {
        if (!nonblocking && stop_requested()) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            nonblocking = true;
        }
        ssize_t done = write(fd, bytes, length);
        if (done < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return false;
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, encoder_watch_interval_ms) == 0 && encoder_given_up()) return false;
            continue;
        }
        encoder_watch_progress(&record_watch);
        bytes += done;
        length -= static_cast<uint64_t>(done);
    }
    return true;
}

// ffmpeg reads an output argument that begins with "-" as an option, and one
// such as "pipe:1" or "udp://..." as a protocol; behind "file:" the rest is
// always a plain file name, opened as it stands.
char* encoder_file_argument(const char* path) {
    const size_t length = std::strlen(path);
    char* argument = static_cast<char*>(std::malloc(file_protocol_length + length + 1));
    if (!argument) return nullptr;
    std::memcpy(argument, file_protocol, file_protocol_length);
    std::memcpy(argument + file_protocol_length, path, length + 1);
    return argument;
}

const char* encoder_output_path() { return record_target + file_protocol_length; }

// Collects the encoder once it has ended.
void encoder_reap(int* status, pid_t* waited) {
    while ((*waited = waitpid(record_child, status, 0)) < 0 && errno == EINTR) {
    }
    record_child = -1;
}

// Waits for the encoder to end, for as long as it takes; once a stop has been
// requested (before the wait or during it), for as long as it makes progress.
void encoder_wait(int* status, pid_t* waited) {
    for (;;) {
        *waited = waitpid(record_child, status, WNOHANG);
        if (*waited < 0 && errno == EINTR) continue;
        if (*waited != 0 || encoder_given_up()) break;
        encoder_watch_sleep(encoder_watch_interval_ms);
    }
    if (*waited == 0)
        encoder_reap(status, waited);
    else
        record_child = -1;
}

void encoder_forget_target() {
    std::free(record_target);
    record_target = nullptr;
}

} // namespace

int encoder_start(const char* output_path) {
    record_target = encoder_file_argument(output_path);
    if (!record_target) {
        std::fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    record_write_failed = false;
    record_stalled = false;
    record_watch = {};
    record_frames = 0;
    struct stat before;
    record_target_existed = stat(output_path, &before) == 0;
    if (record_target_existed) record_target_changed = before.st_ctim;
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", screen_width, screen_height);
    char filter[64];
    std::snprintf(filter, sizeof filter, "scale=%d:%d:flags=neighbor", record_scale * screen_width,
                  record_scale * screen_height);
    // Arguments as a list, no shell: the path reaches the encoder unchanged, as
    // one argument behind "file:". Without "-xerror", a file whose end cannot
    // be written (the index that follows the last frame, on a full disk) is
    // only a message of the encoder's, and its exit status stays 0. A run that
    // ends abruptly leaves its last frame cut short in the pipe: the input's
    // "discardcorrupt" drops it, where "-xerror" would otherwise throw away
    // every frame still inside the encoder and the file's index with them. An
    // MP4 or MOV file starts with its index and takes a fragment a second, so
    // that an encoder that cannot finish (killed, power lost) leaves every
    // fragment it wrote playable; other containers ignore the two settings.
    // "flush_packets" hands each piece to the file as it is made, where the
    // encoder would otherwise hold back up to 256 KiB (many seconds of video).
    // clang-format off
    const char* arguments[] = {
        "ffmpeg", "-loglevel", "error", "-xerror", "-y",
        "-fflags", "+discardcorrupt", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-r", "59.185606",
        "-i", "-",
        "-vf", filter, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18",
        "-movflags", "+empty_moov", "-frag_duration", "1000000", "-flush_packets", "1",
        record_target, nullptr};
    // clang-format on

    int ends[2];
    // Close-on-exec, so that the child holds no write end and sees the end of its input.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        encoder_forget_target();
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
        encoder_forget_target();
        std::fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    record_pipe = ends[1];
    record_child = child;
    return 0;
}

void encoder_write_frame(const uint32_t* pixels) {
    if (record_pipe < 0 || record_write_failed) return;
    ++record_frames;
    // An encoder that has ended must not end the run: hold SIGPIPE back for
    // the write and discard the one it raised.
    sigset_t pipe_signal;
    sigset_t previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    if (!write_all(record_pipe, reinterpret_cast<const uint8_t*>(pixels),
                   static_cast<uint64_t>(screen_width) * screen_height * 4))
        record_write_failed = true;
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&previous, SIGPIPE)) {
        const timespec no_wait{};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

int encoder_finish() {
    if (record_pipe < 0) return 0;
    // A file without a frame is no video: none is left.
    if (record_frames == 0) {
        std::fprintf(stderr, "warning: no frame was run; %s was not written\n", encoder_output_path());
        encoder_discard();
        return 0;
    }
    close(record_pipe.exchange(-1));
    int status = 0;
    pid_t waited;
    encoder_wait(&status, &waited);

    // The reason, in the order in which it tells most: how ffmpeg ended, then
    // whether it took every frame. One stopped for taking nothing after a
    // stop request ended by our signal.
    char reason[64] = "";
    if (record_stalled)
        std::snprintf(reason, sizeof reason, "ffmpeg stopped taking frames");
    else if (waited < 0)
        std::snprintf(reason, sizeof reason, "the end of ffmpeg was not seen");
    else if (WIFSIGNALED(status))
        std::snprintf(reason, sizeof reason, "ffmpeg ended by signal %d", WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        std::snprintf(reason, sizeof reason, "ffmpeg exited with code %d", WEXITSTATUS(status));
    else if (record_write_failed)
        std::snprintf(reason, sizeof reason, "ffmpeg stopped taking frames");
    const int result = reason[0] ? -1 : 0;
    if (result != 0)
        std::fprintf(stderr, "error: the video %s is missing or incomplete: %s\n", encoder_output_path(),
                     reason);
    encoder_forget_target();
    return result;
}

void encoder_discard() {
    if (record_pipe < 0) return;
    // Stopped, not waited for: with nothing to keep, an encoder that waits for
    // a reader of its FIFO must not hold the run.
    if (record_child > 0) kill(-record_child, SIGKILL);
    close(record_pipe.exchange(-1));
    int status = 0;
    pid_t waited;
    encoder_reap(&status, &waited);
    char* file = realpath(encoder_output_path(), nullptr);
    struct stat after;
    if (file && stat(file, &after) == 0 && S_ISREG(after.st_mode) &&
        (!record_target_existed || after.st_ctim.tv_sec != record_target_changed.tv_sec ||
         after.st_ctim.tv_nsec != record_target_changed.tv_nsec))
        unlink(file);
    std::free(file);
    encoder_forget_target();
}

void encoder_abandon() {
    const pid_t group = record_child;
    if (group <= 0) return;
    const int input = record_pipe.exchange(-1);
    if (input >= 0) close(input);
    if (_Fork() != 0) return;
    // The watcher: none of the program's handlers, blocked signals or files
    // (the encoder's input among them). In the encoder's group, it is out of
    // reach of the terminal's signals and ends with the group it stops.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        sigaction(signal_number, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_range(0, ~0u, 0);
    if (setpgid(0, group) != 0) _exit(0);
    const pid_t self = getpid();
    encoder_watch watch{};
    for (;;) {
        const bool stalled = encoder_watch_stalled(&watch, group, self);
        if (!watch.alive) break;
        if (stalled) kill(-group, SIGKILL);
        encoder_watch_sleep(encoder_watch_interval_ms);
    }
    _exit(0);
}
