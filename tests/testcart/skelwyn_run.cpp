/*
 * Turns a run_request into a command line and an environment, starts the binary as a child process
 * and blocks until it ends. The child's standard error goes to a file in out_dir, which is read
 * into the result after the wait, while its standard output is discarded. The path helpers supply
 * the locations, three of them fixed at build time.
 */
#include "tests/testcart/skelwyn_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace testcart {

std::filesystem::path cart_rom_dir() {
    return std::filesystem::path(SKELWYN_BINARY_DIR) / "testcart" / "roms";
}
std::filesystem::path skelwyn_binary() { return SKELWYN_EXE; }
std::filesystem::path test_source_dir() { return TESTCART_TEST_SOURCE_DIR; }

std::filesystem::path screenshot_path(const std::filesystem::path& out_dir, int frame) {
    return out_dir / ("frame_" + std::to_string(frame) + ".png");
}

run_result run_skelwyn(const run_request& request, const std::filesystem::path& out_dir) {
    std::filesystem::create_directories(out_dir);
    std::vector<std::string> args = {
        skelwyn_binary().string(),     "--rom-path", cart_rom_dir().string(), "--headless", "--frames",
        std::to_string(request.frames)};
    if (!request.input_script.empty()) {
        args.push_back("--input");
        args.push_back(request.input_script.string());
    }
    for (int f : request.screenshot_frames) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(f) + ":" + screenshot_path(out_dir, f).string());
    }
    if (request.interpreter_only) args.push_back("--interp");
    args.insert(args.end(), request.extra_args.begin(), request.extra_args.end());

    std::vector<std::string> env_strings;
    // An inherited VT_RTC is dropped so that it cannot compete with the fixed one added below. The
    // equals sign in the test keeps longer names that merely begin the same way.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 7) != "VT_RTC=") env_strings.emplace_back(*e);
    env_strings.push_back(std::string("VT_RTC=") + fixed_rtc);
    env_strings.insert(env_strings.end(), request.environment.begin(), request.environment.end());

    // These pointers lead into the strings of args and env_strings, so neither vector may change
    // before the spawn. Both arrays must end in a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto err_path = out_dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    run_result result;
    pid_t pid = 0;
    // The program is taken as a path, without a PATH search. If the spawn fails, exit_code stays
    // -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal is reported as 128 plus its number, so signal 9 gives 137.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream err(err_path);
    result.stderr_text.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result;
}

} // namespace testcart
