/*
 * Runs skelwyn for the end-to-end tests and keeps what each run produced. get_run looks the kind
 * up in a static map and, on a miss, has make_run fill in a request, run the program in its own
 * subfolder and load the screenshots. The subfolders sit in one temporary folder per process,
 * which a global test environment deletes at the end.
 */
#include "tests/testcart/cart_runs.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace testcart {
namespace {

// The process id keeps test programs running at the same time out of each other's files.
std::filesystem::path process_dir() {
    return std::filesystem::temp_directory_path() / ("skelwyn_testcart_" + std::to_string(::getpid()));
}

// Removes this process's screenshots when the tests are done.
class cleanup : public ::testing::Environment {
  public:
    void TearDown() override { std::filesystem::remove_all(process_dir()); }
};
// Initialised before main, so the environment is registered before the tests start. GoogleTest
// takes ownership of the object and deletes it.
const auto* registered = ::testing::AddGlobalTestEnvironment(new cleanup);

cart_run make_run(run_kind kind) {
    run_request request;
    const char* name = "scene";
    switch (kind) {
    case run_kind::scene:
    case run_kind::scene_interpreter_only:
        request.input_script = test_source_dir() / "scene.input";
        // This is a count while moved_frame is a number counted from 0: reaching frame 140 takes
        // 141 frames.
        request.frames = moved_frame + 1;
        request.screenshot_frames = {boot_frame, still_frame, moving_frame, moved_frame};
        // Both scene kinds share script and frames so that their images can be compared; the
        // separate folder name keeps one from overwriting the other.
        request.interpreter_only = kind == run_kind::scene_interpreter_only;
        if (request.interpreter_only) name = "scene_interp";
        break;
    case run_kind::watchdog:
        name = "watchdog";
        request.input_script = test_source_dir() / "watchdog.input";
        request.frames = restarted_frame + 1;
        request.screenshot_frames = {halt_frame - 1, frozen_frame, split_frame, reboot_frame,
                                     restarted_frame};
        break;
    case run_kind::sound:
        name = "sound";
        request.input_script = test_source_dir() / "sound.input";
        request.frames = sound_run_frames;
        request.screenshot_frames = {sound_quiet_frame, sound_tune_frame, sound_effect_frame};
        // Must name the same file as sound_wav_path, so name has to be set before this line.
        request.extra_args = {"--wav", (process_dir() / name / "run.wav").string()};
        request.environment = {"VT_AUDIO_TRACE=1"};
        break;
    }
    cart_run run;
    run.dir = process_dir() / name;
    run.result = run_skelwyn(request, run.dir);
    // After a failed run the map of frames stays empty, so tests check it before calling at().
    if (run.result.exit_code == 0)
        for (int f : request.screenshot_frames) run.frames[f] = read_png(screenshot_path(run.dir, f));
    return run;
}

} // namespace

std::filesystem::path sound_wav_path(const cart_run& run) { return run.dir / "run.wav"; }

const cart_run& get_run(run_kind kind) {
    // Map nodes do not move on later inserts, so returned references stay valid. A failed run is
    // kept too: it is not repeated, but the check below fails in each test that asks for it.
    static std::map<run_kind, cart_run> runs;
    auto it = runs.find(kind);
    if (it == runs.end()) it = runs.emplace(kind, make_run(kind)).first;
    const cart_run& run = it->second;
    EXPECT_EQ(run.result.exit_code, 0) << "skelwyn failed; standard error:\n" << run.result.stderr_text;
    return run;
}

} // namespace testcart
