// However a headless run ends, its WAV header agrees with the sound in the
// file and its video decodes without error: the exact sizes and every frame
// that ran when the program finished the files itself, or ended at once from
// a signal handler; all but at most the last second of sound and every frame
// but one cut short when it was killed outright. When ffmpeg itself ends
// abruptly, the video keeps what ffmpeg had written as it went.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/host_outputs/test_support.h"
#include "tests/runtime/program_process.h"
#include "tests/runtime/rom_dir_fixture.h"
#include "tests/runtime/run_endings.h"

namespace {

enum class wav_kept { all, all_but_the_last_second };
enum class video_kept {
    every_frame_run,
    // The frame being written into the pipe when the process died is cut short.
    every_whole_frame,
    none
};

struct ending_case {
    const char* name;
    std::vector<std::string> extra;
    // "timeout 2": GNU timeout signals the program, then its process group;
    // with --preserve-status its exit status is the program's.
    bool under_timeout;
    int first_signal;    // sent once a second and a quarter of sound is written; 0: none
    int second_after_ms; // a second SIGTERM this long after the first; -1: none
    // The encoder works 3 s more after it finished the file, so that the run
    // is still finishing when the second request comes.
    bool slow_encoder_exit;
    int exit_code; // -1: ended by `signal`
    int signal;
    std::string told; // a line the run prints; "VIDEO" stands for the video's path
    wav_kept wav;
    video_kept video;
};

void PrintTo(const ending_case& c, std::ostream* out) { *out << c.name; }

class ending : public rom_dir_fixture, public ::testing::WithParamInterface<ending_case> {};

TEST_P(ending, leaves_a_wav_header_that_agrees_and_a_video_that_decodes) {
    const ending_case& c = GetParam();
    const std::string wav = (dir / "run.wav").string(), video = (dir / "run.mp4").string();
    temp_dir encoder_dir;
    std::unique_ptr<search_path> slow;
    if (c.slow_encoder_exit) {
        write_script(
            encoder_dir, "ffmpeg",
            "'" + real_ffmpeg() +
                "' \"$@\"\nstatus=$?\ntimeout --foreground 3 sh -c 'while :; do :; done'\nexit $status\n");
        slow = std::make_unique<search_path>(path_with_first(encoder_dir.path));
    }
    std::vector<std::string> args = base({"--wav", wav, "--record", video});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::string program = SKELWYN_PROGRAM;
    if (c.under_timeout) {
        args.insert(args.begin(), {"--preserve-status", "2", program});
        program = "timeout";
    }
    running_program running = start_program(program, args);
    ASSERT_GT(running.pid, 0);
    if (c.first_signal) {
        // Part-way between two of the header's half-second rewrites, where
        // its sizes lag the sound: only an end that writes them states it all.
        ASSERT_TRUE(wait_for_sound(wav, second_of_sound_bytes * 5 / 4));
        kill(running.pid, c.first_signal);
        if (c.second_after_ms >= 0) {
            usleep(static_cast<useconds_t>(c.second_after_ms) * 1000);
            ASSERT_FALSE(program_ended_within(running, 0)) << "the second request must find the run going";
            kill(running.pid, SIGTERM);
        }
    }
    // The encoder shares standard error: this returns once it has ended too.
    const program_result r = finish_program(running);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.signal, c.signal) << r.err;
    if (!c.told.empty()) {
        EXPECT_NE(r.err.find(replace_all(c.told, "VIDEO", video)), std::string::npos) << r.err;
    }

    wav_sizes sizes;
    ASSERT_TRUE(read_wav_sizes(wav, &sizes));
    if (c.wav == wav_kept::all)
        EXPECT_TRUE(wav_states_all_its_sound(wav));
    else
        EXPECT_TRUE(wav_states_all_but_the_last_second(wav));
    const int64_t frames_run = frames_of_sound(sizes.data_in_file);

    if (c.video == video_kept::none) {
        EXPECT_EQ(frames_run, 0);
        EXPECT_FALSE(file_exists(video));
        return;
    }
    EXPECT_GE(frames_run, 59) << "a second of the run at least";
    int64_t frames = -1;
    ASSERT_TRUE(video_frames(video, &frames));
    if (c.video == video_kept::every_frame_run) {
        EXPECT_EQ(frames, frames_run);
    } else {
        EXPECT_GE(frames, frames_run - 1);
        EXPECT_LE(frames, frames_run);
    }
}

const std::string crash_line = "\n*** crash: exception 0000000B at ";

INSTANTIATE_TEST_SUITE_P(
    runtime, ending,
    ::testing::Values(
        ending_case{"sigkill_after_a_second",
                    {},
                    false,
                    SIGKILL,
                    -1,
                    false,
                    -1,
                    SIGKILL,
                    "",
                    wav_kept::all_but_the_last_second,
                    video_kept::every_whole_frame},
        ending_case{"sigquit_after_a_second",
                    {},
                    false,
                    SIGQUIT,
                    -1,
                    false,
                    -1,
                    SIGQUIT,
                    "",
                    wav_kept::all_but_the_last_second,
                    video_kept::every_whole_frame},
        // The crash report's handler takes a signal sent from outside like a fault.
        ending_case{"crash_through_the_crash_report",
                    {},
                    false,
                    SIGSEGV,
                    -1,
                    false,
                    -1,
                    SIGSEGV,
                    crash_line,
                    wav_kept::all,
                    video_kept::every_whole_frame},
        ending_case{"second_request_inside_half_a_second",
                    {},
                    false,
                    SIGTERM,
                    200,
                    true,
                    0,
                    0,
                    "",
                    wav_kept::all,
                    video_kept::every_frame_run},
        ending_case{"second_request_after_a_second",
                    {},
                    false,
                    SIGTERM,
                    1000,
                    true,
                    -1,
                    SIGTERM,
                    "",
                    wav_kept::all,
                    video_kept::every_frame_run},
        ending_case{"timeout", {}, true, 0, -1, false, 0, 0, "", wav_kept::all, video_kept::every_frame_run},
        ending_case{"no_frame_run",
                    {"--frames", "0"},
                    false,
                    0,
                    -1,
                    false,
                    0,
                    0,
                    "warning: no frame was run; VIDEO was not written\n",
                    wav_kept::all,
                    video_kept::none}),
    [](const auto& info) { return std::string(info.param.name); });

// ffmpeg ended from outside, the run going on. The video holds every frame
// that reached ffmpeg but those it was still encoding (its look-ahead, a
// frame per encoding thread) and those of the fragment it was filling (a
// second): fragments reach the file as they are made.
struct encoder_end_case {
    const char* name;
    int signal; // sent to ffmpeg; the run is then asked to stop
    std::string told;
};

void PrintTo(const encoder_end_case& c, std::ostream* out) { *out << c.name; }

class encoder_ended : public rom_dir_fixture, public ::testing::WithParamInterface<encoder_end_case> {};

TEST_P(encoder_ended, leaves_every_fragment_that_ffmpeg_made) {
    const encoder_end_case& c = GetParam();
    const std::string wav = (dir / "run.wav").string(), video = (dir / "run.mp4").string();
    running_program running = start_program(SKELWYN_PROGRAM, base({"--wav", wav, "--record", video}));
    ASSERT_GT(running.pid, 0);
    // Some seconds of video: far more than ffmpeg holds back, and less than
    // it would have buffered before writing a byte.
    ASSERT_TRUE(wait_for_sound(wav, 5 * second_of_sound_bytes));
    wav_sizes before;
    ASSERT_TRUE(read_wav_sizes(wav, &before));
    const pid_t encoder = encoder_child(running.pid);
    ASSERT_GT(encoder, 0);
    // The picture of a frame goes to ffmpeg as the next one starts.
    const int64_t handed_over = frames_of_sound(before.data_in_file) - 1;
    kill(encoder, c.signal);
    usleep(100000);
    kill(running.pid, SIGTERM);
    EXPECT_TRUE(program_ended_within(running, 10000)) << "still waiting after the stop request";
    if (!program_ended_within(running, 0)) kill(running.pid, SIGKILL);
    // One left behind holds the program's standard error open.
    for (const pid_t left : live_processes_naming(video)) kill(left, SIGKILL);
    const program_result r = finish_program(running);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(replace_all(c.told, "VIDEO", video)), std::string::npos) << r.err;

    int64_t frames = -1;
    ASSERT_TRUE(video_frames(video, &frames));
    // x264 holds back its look-ahead and a frame or two per encoding thread
    // (about 70 frames at most at this size), and the fragment being filled
    // holds up to a second (60): three seconds is room enough.
    const int64_t held_back = 178; // two and a half seconds
    EXPECT_GE(frames, handed_over - held_back) << "of " << handed_over << " frames handed over";
    wav_sizes after;
    ASSERT_TRUE(read_wav_sizes(wav, &after));
    EXPECT_LE(frames, frames_of_sound(after.data_in_file));
}

INSTANTIATE_TEST_SUITE_P(
    runtime, encoder_ended,
    ::testing::Values(
        encoder_end_case{"killed", SIGKILL,
                         "error: the video VIDEO is missing or incomplete: ffmpeg ended by signal 9\n"},
        // The run gives it up half a second after the stop request, and kills it.
        encoder_end_case{"stopped", SIGSTOP,
                         "error: the video VIDEO is missing or incomplete: ffmpeg stopped taking frames\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
