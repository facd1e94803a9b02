// The whole program when an output cannot be written: the run goes on to its
// last frame, then a lost video or WAV file ends it with exit code 1, a lost
// screenshot or missed-entry list is told and the exit code stays 0. A video
// file that cannot be written is refused at start-up. A start-up that fails
// leaves the video file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/host_outputs/test_support.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"
#include "tests/runtime/run_endings.h"

namespace {

constexpr int run_frames = 3;
// Three frames of 202,752 cycles: 2,816 stereo frames at 216 cycles each.
constexpr uint64_t run_wav_bytes = 44 + 4 * 2816;
const char* const shutdown_line = "[exec] native blocks";

class output_failures : public ::testing::Test {
  protected:
    temp_dir dir;
    void SetUp() override { write_minimal_rom_set(dir.path, idle_system_program()); }
    program_result run(const std::vector<std::string>& extra, child_limits limits = {}) {
        std::vector<std::string> args = {"--rom-path", dir.path, "--headless", "--frames",
                                         std::to_string(run_frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(SKELWYN_PROGRAM, args, {}, limits);
    }
    // Case texts name the run's directory as DIR.
    std::string in_dir(const std::string& text) const { return replace_all(text, "DIR", dir.path); }
    program_result run_in_dir(const std::vector<std::string>& extra) {
        std::vector<std::string> args;
        for (const std::string& a : extra) args.push_back(in_dir(a));
        return run(args);
    }
};

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

size_t count_lines_starting(const std::string& text, const std::string& prefix) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, prefix.size(), prefix) == 0) ++count;
        if (text.find('\n', at) == std::string::npos) break;
    }
    return count;
}

// Told at the very end, after the shutdown's statistics.
struct late_failure_case {
    const char* name;
    std::vector<std::string> args; // "DIR" in a value stands for the run's directory
    int exit_code;
    std::string last_line;
};

void PrintTo(const late_failure_case& c, std::ostream* out) { *out << c.name; }

class late_failure : public output_failures, public ::testing::WithParamInterface<late_failure_case> {};

TEST_P(late_failure, is_the_last_line_and_sets_the_exit_code) {
    const late_failure_case& c = GetParam();
    const program_result r = run_in_dir(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    const std::string last = in_dir(c.last_line);
    ASSERT_GT(r.err.size(), last.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
    EXPECT_LT(r.err.find(shutdown_line), r.err.size() - last.size()) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    runtime, late_failure,
    ::testing::Values(
        late_failure_case{
            "wav_on_a_full_device", {"--wav", "/dev/full"}, 1, "error: cannot write /dev/full\n"},
        // Let through as a device, but the encoder finds no container for the name.
        late_failure_case{"video_into_dev_null",
                          {"--record", "/dev/null"},
                          1,
                          "error: the video /dev/null is missing or incomplete: ffmpeg exited with code 1\n"},
        late_failure_case{"missed_entry_list_in_a_missing_directory",
                          {"--dump-misses", "DIR/no-such-dir/missed.txt"},
                          0,
                          "warning: cannot write the missed-entry list DIR/no-such-dir/missed.txt\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The failed screenshot is told at its frame, never as taken, and the next
// one is still taken.
TEST_F(output_failures, screenshot_that_fails_is_told_and_the_run_goes_on) {
    const std::string after = dir.file("after.png");
    const program_result r = run({"--screenshot", "1:/dev/full", "--screenshot", "2:" + after});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t failed = r.err.find("error: cannot write /dev/full\n");
    EXPECT_NE(failed, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[skelwyn] frame 1 -> /dev/full"), std::string::npos) << r.err;
    EXPECT_LT(failed, r.err.find("[skelwyn] frame 2 -> " + after + "\n")) << r.err;
    EXPECT_TRUE(file_exists(after));
}

// A name whose container only the real encoder can judge: ffmpeg refuses it
// as it starts, the run goes on to its end, and the sound is still whole.
TEST_F(output_failures, video_that_ffmpeg_refuses_ends_with_exit_code_1) {
    const std::string video = dir.file("run.xyz");
    const std::string wav = dir.file("run.wav");
    const program_result r = run({"--record", video, "--wav", wav});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(count_lines_starting(r.err, "error: "), 1u) << r.err;
    EXPECT_NE(r.err.find("error: the video " + video + " is missing or incomplete: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(shutdown_line), std::string::npos) << r.err;
    EXPECT_EQ(read_file(wav).size(), run_wav_bytes);
}

// A video file that cannot be written is refused at start-up, as a WAV file
// is, in a window run as in a headless one: one line with the path as given
// and the reason, no frame run, and the files that were there as they were.
// A link is judged by the file it names.
struct refused_video_case {
    const char* name;
    const char* video; // "DIR" stands for the run's directory, whose "locked" folder the run may not write
    const char* reason;
    bool window = false; // a window run, offscreen
};

void PrintTo(const refused_video_case& c, std::ostream* out) { *out << c.name; }

class refused_video : public output_failures, public ::testing::WithParamInterface<refused_video_case> {};

TEST_P(refused_video, is_told_at_start_up_and_leaves_the_files_as_they_were) {
    const refused_video_case& c = GetParam();
    const std::string locked = dir.file("locked");
    ASSERT_TRUE(std::filesystem::create_directory(locked));
    std::ofstream(dir.file("a-file")) << "not a folder";
    std::ofstream(locked + "/old.mp4") << "earlier video";
    const std::string wav = dir.file("old.wav");
    std::ofstream(wav) << "earlier sound";
    // Links to files not yet there: relative ones name a file beside the link.
    const std::pair<std::string, std::string> links[] = {{"no-such-dir/run.mp4", "to-missing-folder"},
                                                         {"locked/run.mp4", "into-locked"},
                                                         {dir.file("into-locked"), "chain-into-locked"},
                                                         {"locked", "to-a-folder"}};
    for (const auto& [target, link] : links) ASSERT_EQ(symlink(target.c_str(), dir.file(link).c_str()), 0);
    chmod((locked + "/old.mp4").c_str(), 0444);
    chmod(locked.c_str(), 0555);
    const std::string video = in_dir(c.video);
    std::vector<std::string> args = {"--rom-path", dir.path, "--frames", "3",
                                     "--wav",      wav,      "--record", video};
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    if (!c.window) {
        args.push_back("--headless");
        environment.clear();
    }
    std::string program = SKELWYN_PROGRAM;
    if (geteuid() == 0) {
        // Root writes anywhere: without the right to pass over file modes, as a user.
        args.insert(args.begin(), {"--bounding-set=-dac_override,-dac_read_search", "--", program});
        program = "setpriv";
    }
    const program_result r = run_program(program, args, environment);
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, "error: cannot write " + video + ": " + c.reason + "\n");
    const std::vector<uint8_t> sound = read_file(wav);
    EXPECT_EQ(std::string(sound.begin(), sound.end()), "earlier sound");
    const std::vector<uint8_t> old_video = read_file(locked + "/old.mp4");
    EXPECT_EQ(std::string(old_video.begin(), old_video.end()), "earlier video");
}

INSTANTIATE_TEST_SUITE_P(
    runtime, refused_video,
    ::testing::Values(
        refused_video_case{"missing_folder", "DIR/no-such-dir/run.mp4", "No such file or directory"},
        refused_video_case{"folder_that_is_a_file", "DIR/a-file/run.mp4", "Not a directory"},
        refused_video_case{"a_folder", "DIR/locked", "Is a directory"},
        refused_video_case{"folder_not_writable", "DIR/locked/run.mp4", "Permission denied"},
        refused_video_case{"file_not_writable", "DIR/locked/old.mp4", "Permission denied"},
        refused_video_case{"missing_folder_in_a_window", "DIR/no-such-dir/run.mp4",
                           "No such file or directory", true},
        refused_video_case{"link_into_a_missing_folder", "DIR/to-missing-folder",
                           "No such file or directory"},
        refused_video_case{"link_into_a_folder_not_writable", "DIR/into-locked", "Permission denied"},
        refused_video_case{"chain_of_links_into_a_folder_not_writable", "DIR/chain-into-locked",
                           "Permission denied"},
        refused_video_case{"link_to_a_folder", "DIR/to-a-folder", "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// Links to files not yet there in a folder that may be written: every output
// is written through its link, creating the file that the link names (beside
// the link, for a relative one), and the links stay.
TEST_F(output_failures, outputs_through_links_to_files_not_yet_there_are_written) {
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("sub")));
    const char* const links[][2] = {{"video-link.mp4", "sub/run.mp4"},
                                    {"sound-link.wav", "sub/run.wav"},
                                    {"shot-link.png", "sub/shot.png"},
                                    {"misses-link.txt", "sub/misses.txt"}};
    for (const auto& [link, target] : links) ASSERT_EQ(symlink(target, dir.file(link).c_str()), 0);
    const program_result r =
        run({"--record", dir.file("video-link.mp4"), "--wav", dir.file("sound-link.wav"), "--screenshot",
             "2:" + dir.file("shot-link.png"), "--dump-misses", dir.file("misses-link.txt")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("error: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning: "), std::string::npos) << r.err;
    EXPECT_GT(read_file(dir.file("sub/run.mp4")).size(), 0u);
    EXPECT_EQ(read_file(dir.file("sub/run.wav")).size(), run_wav_bytes);
    EXPECT_GT(read_file(dir.file("sub/shot.png")).size(), 0u);
    EXPECT_TRUE(file_exists(dir.file("sub/misses.txt")));
    for (const auto& [link, target] : links) EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << link;
}

// Stand-in encoders that end early: the broken pipe never kills the run.
TEST_F(output_failures, encoder_that_ends_early_ends_the_run_with_exit_code_1) {
    struct encoder_case {
        const char* script;
        const char* reason;
    };
    const encoder_case cases[] = {
        {"exit 0\n", "ffmpeg stopped taking frames"},
        {"head -c 300000 > /dev/null\nkill -TERM $$\n", "ffmpeg ended by signal 15"}};
    for (const encoder_case& c : cases) {
        temp_dir encoder_dir;
        write_script(encoder_dir, "ffmpeg", c.script);
        search_path fake(path_with_first(encoder_dir.path));
        const std::string video = dir.file("run.mp4");
        const program_result r = run({"--record", video});
        EXPECT_EQ(r.signal, 0) << c.script;
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find(shutdown_line), std::string::npos) << r.err;
        const size_t told = r.err.rfind("error: ");
        ASSERT_NE(told, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(told),
                  "error: the video " + video + " is missing or incomplete: " + c.reason + "\n");
    }
}

// Under a file-size limit a write past it fails like a write to a full disk:
// the run goes on, and each output tells its failure as it does then.
TEST_F(output_failures, file_size_limit_fails_writes_and_the_run_goes_on) {
    const std::string wav = dir.file("run.wav");
    const std::string first = dir.file("first.png"), second = dir.file("second.png");
    // Less than the three frames' sound, and less than one screenshot.
    const program_result r =
        run({"--wav", wav, "--screenshot", "0:" + first, "--screenshot", "2:" + second}, {.file_size = 8192});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const size_t first_told = r.err.find("error: cannot write " + first + "\n");
    EXPECT_NE(first_told, std::string::npos) << r.err;
    EXPECT_LT(first_told, r.err.find("error: cannot write " + second + "\n")) << r.err;
    EXPECT_TRUE(ends_with(r.err, "error: cannot write " + wav + "\n")) << r.err;
}

// After a failed write the header states every whole stereo frame in the
// file: before the first half-second rewrite of its sizes, and after some
// with a frame cut short at the limit.
TEST_F(output_failures, wav_header_after_a_failed_write_states_the_whole_file) {
    const std::string wav = dir.file("run.wav");
    for (const uint64_t limit : {uint64_t{8192}, 44 + second_of_sound_bytes + 4 * 1000 + 2}) {
        const program_result r = run({"--frames", "120", "--wav", wav}, {.file_size = limit});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(ends_with(r.err, "error: cannot write " + wav + "\n")) << r.err;
        wav_sizes sizes;
        ASSERT_TRUE(read_wav_sizes(wav, &sizes));
        EXPECT_EQ(sizes.data_in_file, limit - 44);
        EXPECT_EQ(sizes.data_stated, (limit - 44) & ~uint64_t{3}) << "limit " << limit;
        EXPECT_EQ(sizes.riff_stated, sizes.data_stated + 36);
    }
}

// A run over a longer file holds its own sound alone: the old tail is cut
// off, so that neither the header nor an abrupt end counts it as sound.
TEST_F(output_failures, wav_over_a_longer_file_holds_this_run_alone) {
    const std::string wav = dir.file("run.wav");
    std::ofstream(wav, std::ios::binary) << std::string(1 << 20, 'x');
    const program_result r = run({"--wav", wav});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(wav).size(), run_wav_bytes);
}

// ffmpeg writes the index of an MP4 file when its input ends. When that
// does not fit, ffmpeg prints its own message but, left to itself, ends with
// status 0 all the same.
TEST_F(output_failures, video_whose_end_does_not_fit_ends_with_exit_code_1) {
    const std::string whole = dir.file("whole.mp4");
    ASSERT_EQ(run({"--record", whole}).exit_code, 0);
    const uint64_t whole_size = read_file(whole).size();
    ASSERT_GT(whole_size, 0u);

    // Room for everything but the last byte: the frames fit, the file's end does not.
    const std::string video = dir.file("cut.mp4");
    const program_result r = run({"--record", video}, {.file_size = whole_size - 1});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const size_t told = r.err.rfind("error: ");
    ASSERT_NE(told, std::string::npos) << r.err;
    const std::string line =
        "error: the video " + video + " is missing or incomplete: ffmpeg exited with code ";
    EXPECT_EQ(r.err.substr(told, line.size()), line) << r.err;
    EXPECT_LT(r.err.find(shutdown_line), told) << r.err;
}

// A run that writes no video leaves the video file as it was, or no file:
// a start-up that fails does so before the encoder starts (which, with "-y",
// would empty an existing file), and a run of no frame stops the encoder and
// removes the file it began, not one it left alone.
enum class video_run { wav_that_cannot_be_written, window_that_cannot_open, no_frame };

struct untouched_case {
    const char* name;
    video_run run;
    const char* encoder_script; // the stand-in's script; null: the real ffmpeg
    const char* old_video;      // the video file's content before the run; null: no file
    int exit_code;
    std::string told; // the start of the first line printed, or of the last one for a run of no frame
};

void PrintTo(const untouched_case& c, std::ostream* out) { *out << c.name; }

class video_file_after : public output_failures, public ::testing::WithParamInterface<untouched_case> {};

TEST_P(video_file_after, a_run_without_video_is_as_it_was) {
    const untouched_case& c = GetParam();
    temp_dir encoder_dir;
    std::unique_ptr<search_path> fake;
    if (c.encoder_script) {
        write_script(encoder_dir, "ffmpeg",
                     "touch \"$(dirname \"$0\")/started\"\n" + std::string(c.encoder_script));
        fake = std::make_unique<search_path>(path_with_first(encoder_dir.path));
    }
    const std::string video = dir.file("old.mp4");
    if (c.old_video) std::ofstream(video) << c.old_video;
    std::vector<std::string> args = {"--rom-path", dir.path, "--record", video};
    std::vector<std::string> environment;
    switch (c.run) {
    case video_run::wav_that_cannot_be_written:
        args.insert(args.end(), {"--headless", "--frames", "3", "--wav", dir.file("no-such-dir/run.wav")});
        break;
    case video_run::window_that_cannot_open:
        args.insert(args.end(), {"--frames", "3"});
        environment = {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"};
        break;
    case video_run::no_frame: args.insert(args.end(), {"--headless", "--frames", "0"}); break;
    }
    // The encoder writes to the same standard error, so this returns once it has ended too.
    const program_result r = run_program(SKELWYN_PROGRAM, args, environment);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.run == video_run::no_frame) {
        EXPECT_NE(r.err.rfind(in_dir(c.told)), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err.rfind(c.told, 0), 0u) << r.err;
        if (c.encoder_script) {
            EXPECT_FALSE(file_exists(encoder_dir.file("started"))) << "no encoder for a failed start-up";
        }
    }
    if (c.old_video) {
        const std::vector<uint8_t> after = read_file(video);
        EXPECT_EQ(std::string(after.begin(), after.end()), c.old_video);
    } else {
        EXPECT_FALSE(file_exists(video));
    }
}

// The stand-in writes its file only once its input has ended, as ffmpeg does
// its index: one that was not stopped would leave it.
const char* const late_writer = "cat >/dev/null\neval out=\\${$#}\nprintf partial > \"${out#file:}\"\n";
const char* const reader_only = "cat >/dev/null\n";
const std::string no_frame_told = "warning: no frame was run; DIR/old.mp4 was not written\n";

INSTANTIATE_TEST_SUITE_P(
    runtime, video_file_after,
    ::testing::Values(untouched_case{"wav_that_cannot_be_written", video_run::wav_that_cannot_be_written,
                                     nullptr, "earlier video", 1, "error: cannot write "},
                      untouched_case{"window_that_cannot_open", video_run::window_that_cannot_open, nullptr,
                                     "earlier video", 1, "error: SDL_Init: "},
                      untouched_case{"failed_start_up_starts_no_encoder",
                                     video_run::wav_that_cannot_be_written, reader_only, nullptr, 1,
                                     "error: cannot write "},
                      untouched_case{"no_frame_with_an_encoder_that_writes_when_its_input_ends",
                                     video_run::no_frame, late_writer, nullptr, 0, no_frame_told},
                      untouched_case{"no_frame_with_an_encoder_that_left_the_file_alone", video_run::no_frame,
                                     reader_only, "earlier video", 0, no_frame_told}),
    [](const auto& info) { return std::string(info.param.name); });

// The WAV file is opened before the window and the encoder, but emptied only
// once both have started: a start-up that fails after it leaves an existing
// file as it was, and removes one that it created.
struct wav_untouched_case {
    const char* name;
    std::vector<std::string> args;        // "DIR" stands for the run's directory
    std::vector<std::string> environment; // likewise
    const char* old_wav;                  // null: no file before the run
    std::string told;                     // the start of the first line printed
    bool through_link = false;            // --wav names a link to the file, which stays
};

void PrintTo(const wav_untouched_case& c, std::ostream* out) { *out << c.name; }

class wav_file_after : public output_failures, public ::testing::WithParamInterface<wav_untouched_case> {};

TEST_P(wav_file_after, a_failed_start_up_is_as_it_was) {
    const wav_untouched_case& c = GetParam();
    const std::string wav = dir.file("old.wav");
    if (c.old_wav) std::ofstream(wav) << c.old_wav;
    const std::string link = dir.file("link.wav");
    if (c.through_link) {
        ASSERT_EQ(symlink("old.wav", link.c_str()), 0);
    }
    std::vector<std::string> args = {"--rom-path", dir.path, "--frames",
                                     "3",          "--wav",  c.through_link ? link : wav};
    for (const std::string& a : c.args) args.push_back(in_dir(a));
    std::vector<std::string> environment;
    for (const std::string& e : c.environment) environment.push_back(in_dir(e));
    const program_result r = run_program(SKELWYN_PROGRAM, args, environment);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err.rfind(c.told, 0), 0u) << r.err;
    if (c.old_wav) {
        const std::vector<uint8_t> after = read_file(wav);
        EXPECT_EQ(std::string(after.begin(), after.end()), c.old_wav);
    } else {
        EXPECT_FALSE(file_exists(wav));
    }
    if (c.through_link) {
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

// DIR holds no program named ffmpeg.
INSTANTIATE_TEST_SUITE_P(
    runtime, wav_file_after,
    ::testing::Values(wav_untouched_case{"window_that_cannot_open",
                                         {},
                                         {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"},
                                         "earlier sound",
                                         "error: SDL_Init: "},
                      wav_untouched_case{"encoder_that_cannot_start",
                                         {"--headless", "--record", "DIR/run.mp4"},
                                         {"PATH=DIR"},
                                         "earlier sound",
                                         "error: cannot start ffmpeg for --record\n"},
                      wav_untouched_case{"encoder_that_cannot_start_with_no_earlier_file",
                                         {"--headless", "--record", "DIR/run.mp4"},
                                         {"PATH=DIR"},
                                         nullptr,
                                         "error: cannot start ffmpeg for --record\n"},
                      wav_untouched_case{"encoder_that_cannot_start_through_a_link",
                                         {"--headless", "--record", "DIR/run.mp4"},
                                         {"PATH=DIR"},
                                         "earlier sound",
                                         "error: cannot start ffmpeg for --record\n",
                                         true},
                      wav_untouched_case{"encoder_that_cannot_start_through_a_link_to_no_file",
                                         {"--headless", "--record", "DIR/run.mp4"},
                                         {"PATH=DIR"},
                                         nullptr,
                                         "error: cannot start ffmpeg for --record\n",
                                         true}),
    [](const auto& info) { return std::string(info.param.name); });

// Screenshot requests whose frame the run never reached are named at the end.
struct unreached_case {
    const char* name;
    std::vector<std::string> args;     // "DIR" stands for the run's directory
    std::vector<std::string> warnings; // in order
    std::vector<std::string> taken;
};

void PrintTo(const unreached_case& c, std::ostream* out) { *out << c.name; }

class unreached_screenshot : public output_failures, public ::testing::WithParamInterface<unreached_case> {};

TEST_P(unreached_screenshot, is_named_and_the_exit_code_stays_0) {
    const unreached_case& c = GetParam();
    const program_result r = run_in_dir(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string expected;
    for (const std::string& w : c.warnings) expected += in_dir(w);
    EXPECT_EQ(count_lines_starting(r.err, "warning: "), c.warnings.size()) << r.err;
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    EXPECT_LT(r.err.find(shutdown_line), r.err.find(expected)) << r.err;
    for (const std::string& shot : c.taken) EXPECT_TRUE(file_exists(in_dir(shot))) << shot;
}

// The run has frames 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    runtime, unreached_screenshot,
    ::testing::Values(unreached_case{"frame_after_the_last",
                                     {"--screenshot", "2:DIR/last.png", "--screenshot", "3:DIR/next.png",
                                      "--screenshot", "50:DIR/far.png"},
                                     {"warning: frame 3 was not reached; DIR/next.png was not written\n",
                                      "warning: frame 50 was not reached; DIR/far.png was not written\n"},
                                     {"DIR/last.png"}},
                      unreached_case{"negative_frame",
                                     {"--screenshot", "-1:DIR/before.png"},
                                     {"warning: frame -1 was not reached; DIR/before.png was not written\n"},
                                     {}},
                      unreached_case{"run_of_no_frame",
                                     {"--frames", "0", "--screenshot", "0:DIR/first.png"},
                                     {"warning: frame 0 was not reached; DIR/first.png was not written\n"},
                                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
