// SIGINT, SIGTERM and SIGHUP end a headless run without a frame limit the
// way its last frame would: exit code 0, the WAV header rewritten with the
// sizes of the sound written, and every frame that ran in the video. A stop
// signal that comes while the run is finishing its files, or during the
// start-up, ends the process at once. An encoder that takes nothing (a FIFO
// without a reader) gives way to the first stop request, or to the end of a
// run of no frame, and is not left behind, nor is anything it started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/host_outputs/test_support.h"
#include "tests/host_startup/scratch_dir.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"
#include "tests/runtime/run_endings.h"

namespace {

namespace fs = std::filesystem;

TEST(stop_signal, ends_the_run_with_finished_wav_and_video) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string label = sigabbrev_np(signal_number);
        scratch_dir dir;
        write_minimal_rom_set(dir.path(), idle_system_program());
        const std::string wav = dir.file("run.wav"), video = dir.file("run.mp4");
        running_program running = start_program(
            SKELWYN_PROGRAM, {"--rom-path", dir.path(), "--headless", "--wav", wav, "--record", video});
        ASSERT_GT(running.pid, 0) << label;
        // Some frames' sound on disk shows that the loop runs; then the signal.
        const uint64_t some_frames = sound_bytes_of_frames(8);
        ASSERT_TRUE(wait_for_sound(wav, some_frames)) << label;
        kill(running.pid, signal_number);
        const program_result r = finish_program(running);
        EXPECT_EQ(r.exit_code, 0) << label << "\n" << r.err;
        EXPECT_NE(r.err.find("[exec] native blocks"), std::string::npos) << label << ": shutdown ran\n"
                                                                         << r.err;

        wav_sizes sizes;
        ASSERT_TRUE(read_wav_sizes(wav, &sizes)) << label;
        ASSERT_GE(sizes.data_in_file, some_frames) << label;
        // Data and RIFF sizes exact, the sound of whole frames.
        EXPECT_TRUE(wav_states_all_its_sound(wav)) << label;
        int64_t frames = -1;
        ASSERT_TRUE(video_frames(video, &frames)) << label;
        EXPECT_EQ(frames, frames_of_sound(sizes.data_in_file)) << label << ": frames in the video";
    }
}

// As under nohup: a stop signal that the program was started with ignored
// stays ignored; the others still stop it.
TEST(stop_signal, ignored_at_start_stays_ignored) {
    scratch_dir dir;
    write_minimal_rom_set(dir.path(), idle_system_program());
    const std::string wav = dir.file("run.wav");
    running_program running =
        start_program("/bin/sh", {"-c", "trap '' HUP; exec \"$0\" \"$@\"", SKELWYN_PROGRAM, "--rom-path",
                                  dir.path(), "--headless", "--wav", wav});
    ASSERT_GT(running.pid, 0);
    ASSERT_TRUE(wait_for_sound(wav, sound_bytes_of_frames(8)));
    kill(running.pid, SIGHUP);
    EXPECT_FALSE(program_ended_within(running, 300)) << "SIGHUP was ignored at start";
    kill(running.pid, SIGTERM);
    const program_result r = finish_program(running);
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

// How long a process that should end at once may take; one that waits
// for its encoder would take forever.
constexpr int prompt_end_ms = 10000;

bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 2000 && !file_exists(path); ++i) usleep(10000);
    return file_exists(path);
}

// A stand-in encoder on PATH that never exits, ended by the test. Its
// script runs in its directory, where it leaves marker files.
class stuck_encoder {
  public:
    explicit stuck_encoder(const std::string& script) : path_(path_with_first(dir.path)) {
        write_script(dir, "ffmpeg",
                     "exec >/dev/null 2>&1\ncd '" + dir.path + "'\necho $$ > pid\n" + script +
                         "exec sleep 600\n");
    }
    ~stuck_encoder() {
        std::ifstream in(dir.file("pid"));
        pid_t pid = 0;
        if (in >> pid && pid > 0) kill(pid, SIGKILL);
    }
    temp_dir dir;

  private:
    search_path path_;
};

// Frames as the encoder reads them: two and one byte of the third means
// that the frame loop is inside the write of the third, which fills the pipe.
const std::string two_frames_and_a_byte =
    "head -c " + std::to_string(2 * 320 * 224 * 4 + 1) + " >/dev/null\n";

struct stop_case {
    const char* name;
    const char* frames;  // "--frames" value; empty: no limit
    std::string encoder; // run in the encoder's directory; "touch first" and "touch second" mark when
                         // each signal is due
    int first;
    int second; // 0: one signal
};

void PrintTo(const stop_case& c, std::ostream* out) { *out << c.name; }

class stop_while_finishing : public ::testing::TestWithParam<stop_case> {};

TEST_P(stop_while_finishing, ends_the_process_at_once) {
    const stop_case& c = GetParam();
    scratch_dir roms;
    write_minimal_rom_set(roms.path(), idle_system_program());
    stuck_encoder encoder(c.encoder);
    std::vector<std::string> args = {"--rom-path", roms.path(), "--headless", "--record",
                                     encoder.dir.file("run.mp4")};
    if (*c.frames) args.insert(args.end(), {"--frames", c.frames});
    running_program running = start_program(SKELWYN_PROGRAM, args);
    ASSERT_GT(running.pid, 0);

    ASSERT_TRUE(wait_for_file(encoder.dir.file("first")));
    kill(running.pid, c.first);
    int last = c.first;
    if (c.second) {
        ASSERT_TRUE(wait_for_file(encoder.dir.file("second")));
        // Past the half second in which another signal is a copy of the first.
        EXPECT_FALSE(program_ended_within(running, 700)) << "the first signal is honoured, not fatal";
        kill(running.pid, c.second);
        last = c.second;
    }
    EXPECT_TRUE(program_ended_within(running, prompt_end_ms)) << "still waiting after the last signal";
    if (!program_ended_within(running, 0)) kill(running.pid, SIGKILL);
    const program_result r = finish_program(running);
    EXPECT_EQ(r.signal, last) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    runtime, stop_while_finishing,
    ::testing::Values(
        // The loop has ended and the shutdown waits for the encoder to exit.
        stop_case{"second_signal_while_the_shutdown_waits_on_the_encoder", "",
                  two_frames_and_a_byte + "touch first\ncat >/dev/null\ntouch second\n", SIGHUP, SIGTERM},
        // The run reached its last frame; the shutdown waits for the encoder.
        stop_case{"signal_during_the_final_writes", "3", "cat >/dev/null\ntouch first\n", SIGTERM, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct stalled_case {
    const char* name;
    bool fifo;            // "--record" names a FIFO, for the real encoder
    bool reader;          // the test reads the FIFO
    bool through_wrapper; // the real encoder started by a script that waits for it
    std::string script;   // a stand-in encoder's script, when not `fifo`
    const char* frames;   // "--frames"; null: no limit, and the run is asked to stop
    int exit_code;
    std::string told; // "VIDEO" stands for the video's path
};

void PrintTo(const stalled_case& c, std::ostream* out) { *out << c.name; }

class stop_while_the_encoder_waits : public ::testing::TestWithParam<stalled_case> {};

TEST_P(stop_while_the_encoder_waits, ends_the_run_within_a_second_and_leaves_no_encoder) {
    const stalled_case& c = GetParam();
    scratch_dir dir;
    write_minimal_rom_set(dir.path(), idle_system_program());
    std::unique_ptr<stuck_encoder> stand_in;
    temp_dir wrapper_dir;
    std::unique_ptr<search_path> wrapper;
    std::string video = dir.file("run.mp4");
    if (c.fifo) {
        ASSERT_EQ(mkfifo(video.c_str(), 0600), 0);
    } else {
        stand_in = std::make_unique<stuck_encoder>(c.script);
        video = stand_in->dir.file("run.mp4");
    }
    if (c.through_wrapper) {
        write_script(wrapper_dir, "ffmpeg", "'" + real_ffmpeg() + "' \"$@\"\n");
        wrapper = std::make_unique<search_path>(path_with_first(wrapper_dir.path));
    }
    running_program reader;
    if (c.reader) reader = start_program("cat", {video});
    const std::string wav = dir.file("run.wav");
    std::vector<std::string> args = {"--rom-path", dir.path(), "--headless", "--wav", wav, "--record", video};
    if (c.frames) args.insert(args.end(), {"--frames", c.frames});
    running_program running = start_program(SKELWYN_PROGRAM, args);
    ASSERT_GT(running.pid, 0);
    if (!c.frames) {
        if (c.reader) {
            ASSERT_TRUE(wait_for_sound(wav, second_of_sound_bytes));
        } else {
            // The first frame's sound, then the loop waits in the write of its picture.
            ASSERT_TRUE(wait_for_sound(wav, sound_bytes_of_frames(1)));
            usleep(300000);
            ASSERT_FALSE(program_ended_within(running, 0));
        }
        ASSERT_GT(encoder_child(running.pid), 0);
        kill(running.pid, SIGTERM);
    }
    EXPECT_TRUE(program_ended_within(running, prompt_end_ms)) << "still waiting for the encoder";
    if (!program_ended_within(running, 0)) kill(running.pid, SIGKILL);
    // The encoder, and whatever it started. One left behind holds the
    // program's standard error open: ended here, so that the reads below end.
    std::vector<pid_t> left = live_processes_naming(video);
    for (int i = 0; i < 200 && !left.empty(); ++i) {
        usleep(10000);
        left = live_processes_naming(video);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " encoder processes were left behind";
    for (const pid_t pid : left) kill(pid, SIGKILL);
    const program_result r = finish_program(running);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(replace_all(c.told, "VIDEO", video)), std::string::npos) << r.err;
    EXPECT_TRUE(wav_states_all_its_sound(wav));
    if (c.reader) {
        const program_result stream = finish_program(reader);
        const std::string streamed = dir.file("streamed.mp4");
        std::ofstream(streamed, std::ios::binary) << stream.out;
        wav_sizes sizes;
        ASSERT_TRUE(read_wav_sizes(wav, &sizes));
        int64_t frames = -1;
        ASSERT_TRUE(video_frames(streamed, &frames));
        EXPECT_EQ(frames, frames_of_sound(sizes.data_in_file)) << "every frame that ran";
    }
}

const std::string stopped_taking =
    "error: the video VIDEO is missing or incomplete: ffmpeg stopped taking frames\n";

INSTANTIATE_TEST_SUITE_P(
    runtime, stop_while_the_encoder_waits,
    ::testing::Values(
        // ffmpeg waits in the opening of its output, and the loop in the write of a frame.
        stalled_case{"fifo_without_a_reader", true, false, false, "", nullptr, 1, stopped_taking},
        // The script's shell waits for ffmpeg and would outlive the run without it.
        stalled_case{"fifo_without_a_reader_through_a_wrapper", true, false, true, "", nullptr, 1,
                     stopped_taking},
        stalled_case{"fifo_with_a_reader", true, true, false, "", nullptr, 0, "[exec] native blocks"},
        // An encoder that stopped reading in the middle of a frame.
        stalled_case{"encoder_that_stopped_reading", false, false, false,
                     two_frames_and_a_byte + "touch first\n", nullptr, 1, stopped_taking},
        // Nothing to keep: the encoder is not waited for, and the run ends by itself.
        stalled_case{"no_frame_into_a_fifo_without_a_reader", true, false, false, "", "0", 0,
                     "warning: no frame was run; VIDEO was not written\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An input script from a pipe that never ends: a stop signal ends the start-up.
TEST(stop_signal, during_start_up_ends_the_process_at_once) {
    scratch_dir dir;
    write_minimal_rom_set(dir.path(), idle_system_program());
    const std::string script = dir.file("script");
    ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
    // Held open for writing and never written: the reader waits for ever. The
    // program does not inherit it, so that only its own opening shows below.
    const int writer = open(script.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    running_program running =
        start_program(SKELWYN_PROGRAM, {"--rom-path", dir.path(), "--headless", "--input", script});
    ASSERT_GT(running.pid, 0);
    // Once the program (not the test's child before it runs the program)
    // holds the script open, it is reading it.
    const std::string process = "/proc/" + std::to_string(running.pid);
    const fs::path program = fs::canonical(SKELWYN_PROGRAM);
    bool reading = false;
    for (int i = 0; i < 1000 && !reading; ++i) {
        std::error_code ignored;
        if (fs::read_symlink(process + "/exe", ignored) == program) {
            for (const auto& entry : fs::directory_iterator(process + "/fd", ignored))
                if (fs::read_symlink(entry.path(), ignored) == script) reading = true;
        }
        if (!reading) usleep(10000);
    }
    EXPECT_TRUE(reading);
    kill(running.pid, SIGTERM);
    EXPECT_TRUE(program_ended_within(running, prompt_end_ms)) << "still reading after the signal";
    if (!program_ended_within(running, 0)) kill(running.pid, SIGKILL);
    const program_result r = finish_program(running);
    EXPECT_EQ(r.signal, SIGTERM) << r.err;
    close(writer);
}

} // namespace
