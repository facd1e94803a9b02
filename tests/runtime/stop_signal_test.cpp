// SIGINT, SIGTERM and SIGHUP end a headless run without a frame limit the
// way its last frame would: exit code 0, the WAV header rewritten with the
// sizes of the sound written, and every frame that ran in the video. After
// the first request, during the run or while it waits for its encoder, an
// encoder that makes no progress (a FIFO without a reader, one that hangs) is
// given up within a second; one at work is waited for. A second request, or
// one during the start-up, ends the process at once. No encoder that cannot
// finish is left behind, nor anything it started.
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

// How long a process that should end at once, or within a second, may take
// on a busy machine; one that waits for its encoder would take ten minutes.
constexpr int prompt_end_ms = 10000;
// What the user waited before looking for an encoder left behind.
constexpr int encoder_gone_ms = 5000;

bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 2000 && !file_exists(path); ++i) usleep(10000);
    return file_exists(path);
}

// A stand-in encoder on PATH, with its script run in its directory, where it
// leaves marker files ("first", "second", "finished") for the test. Its
// process group, which the program made for it, is ended with the test.
class stand_in_encoder {
  public:
    explicit stand_in_encoder(const std::string& script) : path_(path_with_first(dir.path)) {
        write_script(dir, "ffmpeg", "exec >/dev/null 2>&1\ncd '" + dir.path + "'\necho $$ > pid\n" + script);
    }
    ~stand_in_encoder() {
        if (const pid_t group = pid(); group > 0) kill(-group, SIGKILL);
    }
    // The stand-in's process, which leads its group; 0 before it has started.
    pid_t pid() const {
        std::ifstream in(dir.file("pid"));
        pid_t pid = 0;
        return in >> pid ? pid : 0;
    }
    temp_dir dir;

  private:
    search_path path_;
};

// Frames as the encoder reads them: two and one byte of the third means
// that the frame loop is inside the write of the third, which fills the pipe.
const std::string two_frames_and_a_byte =
    "head -c " + std::to_string(2 * 320 * 224 * 4 + 1) + " >/dev/null\n";
// An encoder at work: the processor kept busy, within its process group.
std::string works_for(const char* seconds) {
    return std::string("timeout --foreground ") + seconds + " sh -c 'while :; do :; done'\n";
}
const std::string hangs = "sleep 600\n";

// Where the video goes: a file of a stand-in encoder's, or a FIFO for the real
// ffmpeg that nobody reads, that is read, or that is opened by a reader that
// never reads.
enum class video_output { stand_in, fifo_unread, fifo_read, fifo_held };
// When the stop request comes: during the run, or once the run has passed its
// last frame and waits for the encoder (a stand-in touches "first" then).
enum class stop_at { none, during_the_run, once_the_run_waits };

// The ROM set, the WAV file and the video of one run: a stand-in's file, or a
// FIFO for the real ffmpeg.
struct recorded_run {
    recorded_run(video_output output, const std::string& script) {
        write_minimal_rom_set(roms.path(), idle_system_program());
        if (output == video_output::stand_in) {
            stand_in = std::make_unique<stand_in_encoder>(script);
            video = stand_in->dir.file("run.mp4");
        } else {
            video = roms.file("run.mp4");
            EXPECT_EQ(mkfifo(video.c_str(), 0600), 0);
        }
    }
    running_program start(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"--rom-path", roms.path(), "--headless", "--wav",
                                         wav,          "--record",  video};
        args.insert(args.end(), extra.begin(), extra.end());
        return start_program(SKELWYN_PROGRAM, args);
    }
    // Once the program has ended (or has been ended, when it did not within
    // `prompt_end_ms`), the encoder and whatever it started are gone, finished
    // or stopped. One left behind holds the program's standard error open: it
    // is ended here, so that the reads of finish_program end.
    void expect_the_end_and_no_encoder_left(const running_program& running) const {
        EXPECT_TRUE(program_ended_within(running, prompt_end_ms)) << "still going after the last request";
        if (!program_ended_within(running, 0)) kill(running.pid, SIGKILL);
        const std::vector<pid_t> left =
            encoder_processes_left(video, stand_in ? stand_in->pid() : 0, encoder_gone_ms);
        EXPECT_TRUE(left.empty()) << left.size() << " encoder processes were left behind";
        for (const pid_t pid : left) kill(pid, SIGKILL);
    }

    scratch_dir roms;
    std::unique_ptr<stand_in_encoder> stand_in;
    std::string video;
    const std::string wav = roms.file("run.wav");
};

struct encoder_case {
    const char* name;
    video_output output;
    bool through_wrapper; // the real encoder started by a script that waits for it
    std::string script;   // the stand-in's
    const char* frames;   // "--frames"; null: no limit
    stop_at when;
    int second_after_ms; // a second SIGTERM this long after the first; -1: none
    int exit_code;
    std::string told; // "VIDEO" stands for the video's path
};

void PrintTo(const encoder_case& c, std::ostream* out) { *out << c.name; }

class stop_and_the_encoder : public ::testing::TestWithParam<encoder_case> {};

// After a stop request, however late it comes, the run waits for its encoder
// only while the encoder makes progress, and leaves nothing behind.
TEST_P(stop_and_the_encoder, gives_up_only_an_encoder_that_makes_no_progress) {
    const encoder_case& c = GetParam();
    const recorded_run run(c.output, c.script);
    const std::string& video = run.video;
    const std::string& wav = run.wav;
    temp_dir wrapper_dir;
    std::unique_ptr<search_path> wrapper;
    if (c.through_wrapper) {
        write_script(wrapper_dir, "ffmpeg", "'" + real_ffmpeg() + "' \"$@\"\n");
        wrapper = std::make_unique<search_path>(path_with_first(wrapper_dir.path));
    }
    running_program reader;
    if (c.output == video_output::fifo_read) reader = start_program("cat", {video});
    // Held open for reading, never read, and made small so that ffmpeg soon fills it.
    const int held = c.output == video_output::fifo_held ? open(video.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (held >= 0) {
        ASSERT_GT(fcntl(held, F_SETPIPE_SZ, 4096), 0);
    }
    running_program running =
        run.start(c.frames ? std::vector<std::string>{"--frames", c.frames} : std::vector<std::string>{});
    ASSERT_GT(running.pid, 0);

    if (c.when == stop_at::once_the_run_waits && run.stand_in) {
        ASSERT_TRUE(wait_for_file(run.stand_in->dir.file("first")));
    } else if (c.when == stop_at::once_the_run_waits) {
        // The last frame's sound is out; then the run hands over its picture and waits.
        ASSERT_TRUE(wait_for_sound(wav, sound_bytes_of_frames(std::atoi(c.frames))));
        usleep(500000);
    } else if (c.when == stop_at::during_the_run && c.output == video_output::fifo_read) {
        ASSERT_TRUE(wait_for_sound(wav, second_of_sound_bytes));
    } else if (c.when == stop_at::during_the_run) {
        // The first frame's sound, then the loop waits in the write of a
        // picture; ffmpeg first fills a FIFO that is held but not read.
        ASSERT_TRUE(wait_for_sound(wav, sound_bytes_of_frames(1)));
        usleep(c.output == video_output::fifo_held ? 2000000 : 300000);
    }
    if (c.when != stop_at::none) {
        ASSERT_FALSE(program_ended_within(running, 0)) << "the request must find the run going";
        kill(running.pid, SIGTERM);
    }
    if (c.second_after_ms >= 0) {
        usleep(static_cast<useconds_t>(c.second_after_ms) * 1000);
        kill(running.pid, SIGTERM);
    }
    run.expect_the_end_and_no_encoder_left(running);
    if (held >= 0) close(held);
    const program_result r = finish_program(running);
    // A second request that comes before the encoder is given up ends the process at once.
    if (c.second_after_ms >= 0 && r.signal == SIGTERM) return;
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(replace_all(c.told, "VIDEO", video)), std::string::npos) << r.err;
    if (c.exit_code == 0) {
        EXPECT_EQ(r.err.find("error: "), std::string::npos) << r.err;
    }
    EXPECT_TRUE(wav_states_all_its_sound(wav));
    if (run.stand_in && c.exit_code == 0) {
        EXPECT_TRUE(file_exists(run.stand_in->dir.file("finished")));
    }
    if (c.output == video_output::fifo_read) {
        const program_result stream = finish_program(reader);
        const std::string streamed = run.roms.file("streamed.mp4");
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
const std::string shut_down = "[exec] native blocks";
// Reads every frame, then tells the test that the run waits for it.
const std::string takes_every_frame = "cat >/dev/null\ntouch first\n";

INSTANTIATE_TEST_SUITE_P(
    runtime, stop_and_the_encoder,
    ::testing::Values(
        // ffmpeg waits in the opening of its output, and the loop in the write of a frame.
        encoder_case{"fifo_without_a_reader", video_output::fifo_unread, false, "", nullptr,
                     stop_at::during_the_run, -1, 1, stopped_taking},
        // The script's shell waits for ffmpeg and would outlive the run without it.
        encoder_case{"fifo_without_a_reader_through_a_wrapper", video_output::fifo_unread, true, "", nullptr,
                     stop_at::during_the_run, -1, 1, stopped_taking},
        encoder_case{"fifo_with_a_reader", video_output::fifo_read, false, "", nullptr,
                     stop_at::during_the_run, -1, 0, shut_down},
        // ffmpeg waits in a write to its output, and the run in a write to ffmpeg or for its end.
        encoder_case{"fifo_whose_reader_stopped_reading", video_output::fifo_held, false, "", nullptr,
                     stop_at::during_the_run, -1, 1, stopped_taking},
        // An encoder that stopped reading in the middle of a frame.
        encoder_case{"encoder_that_stopped_reading", video_output::stand_in, false,
                     two_frames_and_a_byte + "touch first\n" + hangs, nullptr, stop_at::during_the_run, -1, 1,
                     stopped_taking},
        // It took every frame, then hangs: the run, stopped, waits for its end.
        encoder_case{"encoder_that_hangs_after_the_last_frame", video_output::stand_in, false,
                     "cat >/dev/null\n" + hangs, nullptr, stop_at::during_the_run, -1, 1, stopped_taking},
        // The run passed its last frame and waits; the request comes then.
        encoder_case{"request_while_the_run_waits_for_a_hung_encoder", video_output::stand_in, false,
                     takes_every_frame + hangs, "3", stop_at::once_the_run_waits, -1, 1, stopped_taking},
        encoder_case{"request_while_the_run_waits_for_ffmpeg_and_a_reader", video_output::fifo_unread, false,
                     "", "1", stop_at::once_the_run_waits, -1, 1, stopped_taking},
        // A second request after the copy window finds the run ended, or ends it.
        encoder_case{"second_request_while_the_run_waits_for_a_reader", video_output::fifo_unread, false, "",
                     "1", stop_at::once_the_run_waits, 700, 1, stopped_taking},
        // At work after its input ended, on the processor or writing: never cut short.
        encoder_case{"request_while_the_encoder_works", video_output::stand_in, false,
                     takes_every_frame + works_for("2") + "touch finished\n", nullptr,
                     stop_at::during_the_run, -1, 0, shut_down},
        encoder_case{
            "request_while_the_encoder_writes_slowly", video_output::stand_in, false,
            takes_every_frame +
                "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do echo $i >>run.mp4; sleep 0.15; done\n"
                "touch finished\n",
            "3", stop_at::once_the_run_waits, -1, 0, shut_down},
        // Without a request, even an encoder that only waits is waited for.
        encoder_case{"no_request_and_a_slow_encoder", video_output::stand_in, false,
                     "cat >/dev/null\nsleep 1.5\ntouch finished\n", "3", stop_at::none, -1, 0, shut_down},
        // Nothing to keep: the encoder is not waited for, and the run ends by itself.
        encoder_case{"no_frame_into_a_fifo_without_a_reader", video_output::fifo_unread, false, "", "0",
                     stop_at::none, -1, 0, "warning: no frame was run; VIDEO was not written\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct abrupt_case {
    const char* name;
    video_output output; // a stand-in, or the real ffmpeg into a FIFO that nobody reads
    std::string script;
    int first;  // sent when the stand-in touches "first", or during the run
    int second; // SIGTERM 0.7 s after the stand-in touches "second"; 0: none
    bool encoder_finishes;
};

void PrintTo(const abrupt_case& c, std::ostream* out) { *out << c.name; }

class abrupt_end : public ::testing::TestWithParam<abrupt_case> {};

// A second request, or a crash, ends the program at once with its WAV header
// exact. The encoder finishes its video from the frames it got if it can, and
// is stopped, with all it started, if it cannot.
TEST_P(abrupt_end, leaves_no_encoder_that_cannot_finish) {
    const abrupt_case& c = GetParam();
    const recorded_run run(c.output, c.script);
    running_program running = run.start({});
    ASSERT_GT(running.pid, 0);

    if (run.stand_in) {
        ASSERT_TRUE(wait_for_file(run.stand_in->dir.file("first")));
    } else {
        ASSERT_TRUE(wait_for_sound(run.wav, sound_bytes_of_frames(1)));
        usleep(300000);
    }
    kill(running.pid, c.first);
    int last = c.first;
    if (c.second) {
        ASSERT_TRUE(wait_for_file(run.stand_in->dir.file("second")));
        // Past the half second in which another signal is a copy of the first.
        EXPECT_FALSE(program_ended_within(running, 700)) << "the first signal is honoured, not fatal";
        kill(running.pid, c.second);
        last = c.second;
    }
    run.expect_the_end_and_no_encoder_left(running);
    const program_result r = finish_program(running);
    EXPECT_EQ(r.signal, last) << r.err;
    EXPECT_TRUE(wav_states_all_its_sound(run.wav));
    if (run.stand_in) {
        EXPECT_EQ(file_exists(run.stand_in->dir.file("finished")), c.encoder_finishes);
    }
}

// Takes two frames and a byte (the loop is then inside a write), then the
// rest once the first request has ended the loop.
const std::string takes_the_rest_after_a_request =
    two_frames_and_a_byte + "touch first\ncat >/dev/null\ntouch second\n";

INSTANTIATE_TEST_SUITE_P(
    runtime, abrupt_end,
    ::testing::Values(abrupt_case{"second_request_while_the_encoder_works", video_output::stand_in,
                                  takes_the_rest_after_a_request + works_for("3") + "touch finished\n",
                                  SIGHUP, SIGTERM, true},
                      abrupt_case{"second_request_then_the_encoder_hangs", video_output::stand_in,
                                  takes_the_rest_after_a_request + works_for("1.5") + hangs, SIGHUP, SIGTERM,
                                  false},
                      // The crash report's handler takes a signal sent from outside like a fault.
                      abrupt_case{"crash_while_ffmpeg_waits_for_a_reader", video_output::fifo_unread, "",
                                  SIGSEGV, 0, false}),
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
