// Runs skelwyn headless on the test cartridge for 3,000 frames in
// interpreter-only mode and reports frames per second and the multiple of
// real time (59.185606 frames per second).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int frames = 3000;
constexpr double real_time_fps = 59.185606;
constexpr double target_multiple = 50.0;

} // namespace

int main() {
    std::vector<std::string> args = {SKELWYN_EXE,    "--rom-path", CART_ROM_DIR,           "--headless",
                                     "--interp",     "--frames",   std::to_string(frames), "--input",
                                     CART_DEMO_INPUT};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The start-up and statistics lines would only clutter the report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cart_speed: cannot start %s\n", SKELWYN_EXE);
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cart_speed: skelwyn failed (status %d)\n", status);
        return 1;
    }

    const double fps = frames / seconds;
    const double multiple = fps / real_time_fps;
    std::printf("cart_speed: %d frames in %.3f s: %.1f frames/s, %.1fx real time (target %.0fx: %s)\n",
                frames, seconds, fps, multiple, target_multiple,
                multiple >= target_multiple ? "met" : "missed");
    return 0;
}
