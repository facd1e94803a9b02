// The program as a whole: start-up messages, exit codes, the frame loop and
// the shutdown, on a tiny ROM set written by the test.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"
#include "tests/runtime/rom_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

program_result run(const std::vector<std::string>& args) { return run_program(SKELWYN_PROGRAM, args); }

// Each test gets a ROM directory of its own from the base class, so the files that one test writes
// are not seen by another.
class Runtime : public rom_dir_fixture {};

// Shared by the headless and the windowed tests; where a run must fail early, its absence shows
// that the start was not reached.
const char* startup_line = "[skelwyn] tarrow: 0 recompiled entry points, interpreter only\n";

// The summary must be printed even when no frame ran, with every counter at 0.
TEST_F(Runtime, ZeroFramesStartsAndShutsDown) {
    const program_result r = run(base({"--frames", "0"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(startup_line), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[exec] native blocks 0, native instructions 0, interpreted instructions 0 "
                         "(0.00% native), 0 uncovered entry points\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty()) << "nothing goes to standard output";
}

// Frames count from 0, so a run of 5 has frames 0 to 4: frame 4 is its last, and 9 is not reached.
// Two screenshots of one frame must both be written, and the missed one costs a warning but not
// the exit code.
TEST_F(Runtime, RunsFramesAndWritesScreenshots) {
    const std::string shot = (dir / "shot.png").string();
    const std::string shot2 = (dir / "shot2.png").string();
    const std::string never = (dir / "never.png").string();
    const program_result r = run(base({"--frames", "5", "--screenshot", "4:" + shot, "--screenshot",
                                       "4:" + shot2, "--screenshot", "9:" + never}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("[skelwyn] frame 4 -> " + shot + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[skelwyn] frame 4 -> " + shot2 + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(shot2));
    EXPECT_FALSE(fs::exists(never));
    EXPECT_NE(r.err.find("warning: frame 9 was not reached; " + never + " was not written\n"),
              std::string::npos)
        << r.err;
}

// The folder is missing, so the file cannot be created. Unlike a WAV file that cannot be opened,
// which ends the run with 1, a lost screenshot leaves the exit code at 0.
TEST_F(Runtime, UnwritableScreenshotOnlyReports) {
    const std::string bad = (dir / "no-such-dir" / "x.png").string();
    const program_result r = run(base({"--frames", "2", "--screenshot", "1:" + bad}));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("error: cannot write " + bad + "\n"), std::string::npos) << r.err;
}

TEST_F(Runtime, StartupFailuresAndExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const std::string missing = (dir / "missing").string();
    const std::string script = (dir / "bad.txt").string();
    write_file(script, {'3', ' ', 'j', 'u', 'm', 'p', '\n'});
    // The exit code tells the kinds apart: 2 for a wrong command line, 1 for a file that is
    // missing, faulty or not writable, 0 for the help that was asked for. The usage rows name no
    // ROM directory, so the usage must appear without one.
    const Case cases[] = {
        {{"--rom-path", missing, "--headless", "--frames", "1"},
         1,
         "error: missing ROM files; see docs/running.md for the expected set\n"},
        {{"--bogus"}, 2, "usage: "},
        {{"--frames"}, 2, "usage: "},
        {{"--help"}, 0, "usage: "},
        {base({"--input", script, "--frames", "1"}), 1, script + ":1: unknown button 'jump'\n"},
        {base({"--input", (dir / "none.txt").string()}), 1, "error: cannot open "},
        {base({"--frames", "1", "--wav", (dir / "no-dir" / "a.wav").string()}), 1, "error: cannot write "},
    };
    for (const Case& c : cases) {
        const program_result r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << "\n" << r.err;
        // The message may stand anywhere in the output; for the rows that end in a file name, only
        // the part before the name is compared.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(Runtime, ShortSystemRomIsRefusedByName) {
    // 0x1FFFF is 131,071 bytes, one less than the 131,072 of 128 KB, so a file short by a single
    // byte must be refused. It lies in the ROM directory, as the run names no other place for it.
    write_file((dir / "short.rom").string(), std::vector<uint8_t>(0x1FFFF, 0));
    const program_result r = run(base({"--bios", "short.rom", "--frames", "1"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("error: short.rom is not a 128 KB system ROM\n"), std::string::npos) << r.err;
}

TEST_F(Runtime, WavFileHoldsTheFramesSound) {
    const std::string wav = (dir / "out.wav").string();
    const program_result r = run(base({"--frames", "3", "--wav", wav}));
    // An assertion, since file_size would throw if a failed run had left no file.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Three frames of 202,752 cycles: 2,816 stereo frames at 216 cycles each.
    EXPECT_EQ(fs::file_size(wav), 44u + 4u * 2816u);
}

TEST_F(Runtime, TerminateSignalEndsTheRunCleanly) {
    const std::string wav = (dir / "run.wav").string();
    // Without --frames only the signal ends this run. The wait below lasts at most 200 x 20 ms, 4
    // seconds, and stops early once the file holds 10,000 stereo frames, the sound of about ten
    // frames, so that the signal arrives in the middle of the run.
    running_program running = start_program(SKELWYN_PROGRAM, base({"--wav", wav}));
    // Let it run a while without a frame limit, then ask it to stop.
    for (int i = 0; i < 200 && (!fs::exists(wav) || fs::file_size(wav) < 44 + 4 * 10000); ++i) usleep(20000);
    kill(running.pid, SIGTERM);
    const program_result r = finish_program(running);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("[exec] native blocks"), std::string::npos) << "shutdown ran";
    // The header was rewritten with the real data size.
    FILE* f = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t header[44];
    ASSERT_EQ(std::fread(header, 1, 44, f), 44u);
    std::fclose(f);
    // The data size is in bytes 40 to 43, lowest byte first; the cast keeps a high top byte from
    // overflowing int.
    const uint32_t data_bytes =
        header[40] | header[41] << 8 | header[42] << 16 | static_cast<uint32_t>(header[43]) << 24;
    EXPECT_GT(data_bytes, 0u);
    // The header's 44 bytes and the stated data must make up the whole file, so a size written at
    // the start and not updated would fail here.
    EXPECT_EQ(data_bytes + 44, fs::file_size(wav));
}

// All three outputs of a headless run, the video under a name that a shell
// would have taken apart.
TEST_F(Runtime, RecordsScreenshotsWavAndVideoTogether) {
    // Read by a shell, the $(...) in this name would run touch and leave a file called "pwned".
    const std::string video = (dir / "it's a \"run\" $(touch pwned); & `x`.mp4").string();
    const std::string shot = (dir / "last.png").string();
    const std::string wav = (dir / "run.wav").string();
    const program_result r =
        run(base({"--frames", "12", "--record", video, "--screenshot", "11:" + shot, "--wav", wav}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot));
    // 12 x 202,752 / 216 is exactly 11,264 stereo frames, so the file has 45,100 bytes.
    EXPECT_EQ(fs::file_size(wav), 44u + 4u * (12u * 202752u / 216u));
    // touch would create the file in the working directory, which the child inherits from the
    // test; the run's own directory is checked as well.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    const std::string probe =
        command_output({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", video});
    // The count of 12 comes from decoding the video, so it shows that each frame of the run
    // reached the file, not just that the file exists.
    EXPECT_EQ(probe, "h264,640,448,12\n");
}

// The program under xvfb-run, which gives it an X server of its own, with
// SDL's dummy sound driver in place of a sound card.
program_result run_in_window(const std::vector<std::string>& args) {
    // With -a xvfb-run looks for a free display number itself, so tests running side by side do
    // not clash over one.
    std::vector<std::string> wrapped = {"-a", SKELWYN_PROGRAM};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    // The two names without '=' are removed from the environment; otherwise a driver forced by the
    // caller or a Wayland session could draw SDL away from the X server that xvfb-run provides.
    return run_program("xvfb-run", wrapped, {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
}

TEST_F(Runtime, WindowedRunShowsItsFramesAndEnds) {
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string wav = (dir / "window.wav").string();
    // The arguments are written out because base() would add --headless. The sound expected at the
    // end is rounded down: 5 x 202,752 / 216 gives 4,693 stereo frames, a file of 18,816 bytes.
    const program_result r =
        run_in_window({"--rom-path", dir.string(), "--frames", "5", "--scale", "1", "--wav", wav});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(startup_line), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[exec] native blocks"), std::string::npos) << "shutdown ran: " << r.err;
    EXPECT_EQ(r.err.find("error: SDL_"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning: no sound"), std::string::npos) << r.err;
    // The window run still hands every frame's sound to the WAV file.
    EXPECT_EQ(fs::file_size(wav), 44u + 4u * (5u * 202752u / 216u));
}

TEST_F(Runtime, WindowedRunThatCannotOpenItsWindowFails) {
    struct Case {
        const char* video_driver;
        std::string message;
    };
    // A driver that does not exist stops SDL itself; the dummy driver has no
    // accelerated renderer.
    const Case cases[] = {{"no-such-driver", "error: SDL_Init: "}, {"dummy", "error: SDL_CreateRenderer: "}};
    for (const Case& c : cases) {
        // Started directly and not through run_in_window, which removes SDL_VIDEODRIVER, the
        // variable that this test has to set.
        const program_result r =
            run_program(SKELWYN_PROGRAM, {"--rom-path", dir.string(), "--frames", "1"},
                        {std::string("SDL_VIDEODRIVER=") + c.video_driver, "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.exit_code, 1) << c.video_driver;
        // rfind with position 0 matches only at the very start, so the error must be the first
        // thing that the program prints.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find(startup_line), std::string::npos) << "the run ends before it starts: " << r.err;
    }
}

} // namespace
