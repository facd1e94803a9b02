// Window runs of the whole program: what reaches the sound device with and
// without --mute, a window run on a machine without a display, and the
// endings that come from the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/common/file_bytes.h"
#include "tests/host_outputs/test_support.h"
#include "tests/host_startup/scratch_dir.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"
#include "tests/runtime/run_endings.h"
#include "tests/runtime/x_key_press.h"
#include "tests/sdl_front_end/xvfb_display.h"

namespace {

const std::string no_display_line = "error: no display for the window; use --headless to run without one\n";
const char* const startup_line = "[skelwyn] tarrow: 0 recompiled entry points, interpreter only\n";
const char* const window_title = "Tarrowmere Brawl";

bool has_line_starting(const std::string& text, const std::string& start) {
    const size_t at = text.find(start);
    return at != std::string::npos && (at == 0 || text[at - 1] == '\n');
}

bool any_nonzero(const std::vector<uint8_t>& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

// A system sound program that starts a square wave on the chip's SSG channel A
// at once and then idles, so that every frame of the run has sound.
std::vector<uint8_t> tone_sound_rom() {
    std::vector<uint8_t> rom = {
        0x3E, 0x00, 0xD3, 0x04, 0x3E, 0x80, 0xD3, 0x05, // channel A period, low byte: 0x80
        0x3E, 0x01, 0xD3, 0x04, 0x3E, 0x00, 0xD3, 0x05, // high bits: 0
        0x3E, 0x07, 0xD3, 0x04, 0x3E, 0x3E, 0xD3, 0x05, // mixer: the tone of channel A alone
        0x3E, 0x08, 0xD3, 0x04, 0x3E, 0x0F, 0xD3, 0x05, // channel A at full volume
        0x18, 0xFE,                                     // jr $
    };
    rom.resize(0x20000, 0);
    return rom;
}

class window_run : public ::testing::Test {
  protected:
    scratch_dir dir;

    void SetUp() override {
        write_minimal_rom_set(dir.path(), idle_system_program());
        write_file(dir.file("vtsnd.rom"), tone_sound_rom());
    }

    // Under xvfb-run, which gives the program an X server of its own.
    program_result run_in_window(const std::vector<std::string>& args, std::vector<std::string> environment) {
        std::vector<std::string> wrapped = {"-a", SKELWYN_PROGRAM, "--rom-path", dir.path()};
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        environment.insert(environment.end(), {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
        return run_program("xvfb-run", wrapped, environment);
    }
};

// SDL's disk driver writes whatever reaches the sound device to a file, and
// silence while nothing is queued. Without --mute the first frame's sound is
// there as the WAV file has it; with --mute not one sample is, while the WAV
// file is the same as without.
TEST_F(window_run, mute_keeps_the_sound_from_the_device_and_gives_the_wav_all_of_it) {
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    constexpr unsigned frames = 30;
    std::vector<uint8_t> wavs[2];
    for (const bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "--mute" : "sound on");
        const std::string name = mute ? "muted" : "heard";
        const std::string device_file = dir.file(name + ".raw");
        const std::string wav = dir.file(name + ".wav");
        std::vector<std::string> args = {"--frames", std::to_string(frames), "--scale", "1", "--wav", wav};
        if (mute) args.push_back("--mute");
        const program_result r =
            run_in_window(args, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device_file});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        ASSERT_FALSE(has_line_starting(r.err, "warning: no sound: "))
            << "the disk driver is missing: " << r.err;

        std::vector<uint8_t>& data = wavs[mute];
        data = read_file_bytes(wav);
        ASSERT_EQ(data.size(), 44u + 4u * (frames * 202752u / 216u)) << "every frame's sound";
        data.erase(data.begin(), data.begin() + 44);
        // The first 512 stereo frames, all of them inside the first frame's batch.
        const std::vector<uint8_t> first_sound(data.begin(), data.begin() + 4 * 512);
        ASSERT_TRUE(any_nonzero(first_sound)) << "the tone sounds from the first frame on";

        const std::vector<uint8_t> device = read_file_bytes(device_file);
        ASSERT_FALSE(device.empty()) << "the device was opened and played";
        const bool heard =
            std::search(device.begin(), device.end(), first_sound.begin(), first_sound.end()) != device.end();
        EXPECT_EQ(heard, !mute);
        if (mute) {
            EXPECT_FALSE(any_nonzero(device)) << "only silence reached the device";
        }
    }
    EXPECT_EQ(wavs[1], wavs[0]) << "--mute leaves the WAV file as it was";
}

// An X display that no server holds: neither its lock file nor its socket is there.
std::string unused_display() {
    for (int number = 55;; ++number) {
        const std::string n = std::to_string(number);
        const std::string lock = "/tmp/.X" + n + "-lock", socket = "/tmp/.X11-unix/X" + n;
        if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0) return ":" + n;
    }
}

// Without a display SDL would quietly take a driver that shows nothing; a
// driver the user names is taken as asked, and a headless run needs none.
TEST_F(window_run, a_window_run_without_a_display_is_a_start_up_error) {
    const std::string unreachable = unused_display();
    struct display_case {
        const char* label;
        std::vector<std::string> args;
        const char* video_driver; // null: not set
        const char* display;      // null: not set
        bool refused;
    };
    const display_case cases[] = {
        {"no driver chosen", {}, nullptr, nullptr, true},
        {"an empty SDL_VIDEODRIVER chooses none", {}, "", nullptr, true},
        {"offscreen chosen", {}, "offscreen", nullptr, false},
        {"headless", {"--headless"}, nullptr, nullptr, false},
        {"an empty DISPLAY", {}, nullptr, "", true},
        {"a DISPLAY that no server holds", {}, nullptr, unreachable.c_str(), true},
    };
    for (const display_case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> environment = {"WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"};
        environment.push_back(c.video_driver ? std::string("SDL_VIDEODRIVER=") + c.video_driver
                                             : std::string("SDL_VIDEODRIVER"));
        environment.push_back(c.display ? std::string("DISPLAY=") + c.display : std::string("DISPLAY"));
        std::vector<std::string> args = {"--rom-path", dir.path(), "--frames", "2", "--scale", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const program_result r = run_program(SKELWYN_PROGRAM, args, environment);
        EXPECT_EQ(has_line_starting(r.err, no_display_line), c.refused) << r.err;
        if (c.refused) {
            EXPECT_EQ(r.exit_code, 1) << r.err;
            EXPECT_EQ(r.err.find(startup_line), std::string::npos)
                << "the run ends before it starts: " << r.err;
        } else {
            // A chosen driver may still fail in SDL itself; it is never this refusal.
            EXPECT_TRUE(r.exit_code == 0 || has_line_starting(r.err, "error: SDL_")) << r.err;
        }
    }
}

// Escape, and an X server that goes away under the window (Xlib would end
// the process on the spot): both end the run as its last frame would, with
// the statistics, the missed-entry list and the warning for a screenshot
// never reached, and finish the WAV file and the video, which holds each
// frame that ran once.
struct window_ending_case {
    const char* name;
    bool press_escape; // else the X server is stopped
    int exit_code;
    std::string last_line; // empty: none asked for
};

void PrintTo(const window_ending_case& c, std::ostream* out) { *out << c.name; }

class window_ending : public window_run, public ::testing::WithParamInterface<window_ending_case> {};

TEST_P(window_ending, finishes_the_wav_and_the_video) {
    const window_ending_case& c = GetParam();
    xvfb_display server(640, 480);
    if (!server.started()) GTEST_SKIP() << server.problem();
    const std::string wav = dir.file("run.wav"), video = dir.file("run.mp4");
    const std::string misses = dir.file("misses.txt"), never = dir.file("never.png");
    running_program running = start_program(
        SKELWYN_PROGRAM,
        {"--rom-path", dir.path(), "--scale", "1", "--wav", wav, "--record", video, "--dump-misses", misses,
         "--screenshot", "1000000:" + never},
        {"DISPLAY=" + server.name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"});
    ASSERT_GT(running.pid, 0);
    // Half a second of the run, paced in the window.
    ASSERT_TRUE(wait_for_sound(wav, second_of_sound_bytes / 2));
    if (c.press_escape)
        EXPECT_EQ(x_press_key(server.name(), window_title, 0xFF1B), "");
    else
        server.stop();
    const program_result r = finish_program(running);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (!c.last_line.empty()) {
        ASSERT_GE(r.err.size(), c.last_line.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.last_line.size()), c.last_line) << r.err;
    }
    EXPECT_NE(r.err.find("[exec] native blocks"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[exec] 0 new entry points; " + misses + " now lists 0\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(file_exists(misses));
    EXPECT_NE(r.err.find("warning: frame 1000000 was not reached; " + never + " was not written\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(wav_states_all_its_sound(wav));
    wav_sizes sizes;
    ASSERT_TRUE(read_wav_sizes(wav, &sizes));
    int64_t frames = -1;
    ASSERT_TRUE(video_frames(video, &frames));
    EXPECT_EQ(frames, frames_of_sound(sizes.data_in_file));
}

INSTANTIATE_TEST_SUITE_P(runtime, window_ending,
                         ::testing::Values(window_ending_case{"escape", true, 0, ""},
                                           window_ending_case{"display_lost", false, 1,
                                                              "error: the display was lost\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
