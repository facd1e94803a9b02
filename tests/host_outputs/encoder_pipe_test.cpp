#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_outputs.h"
#include "test_support.h"
#include "tests/runtime/program_process.h"

namespace {

constexpr int frame_pixels = 320 * 224;

// A file name that a shell would split, expand and run.
const std::string hostile_name =
    "clip 'single' \"double\" $HOME \\ `touch pwned_tick` $(touch pwned_paren); touch pwned_semi & touch "
    "pwned_amp | cat.mp4";

struct working_dir {
    std::string saved;
    explicit working_dir(const std::string& path) {
        char buffer[4096];
        saved = getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(0, chdir(path.c_str()));
    }
    ~working_dir() { EXPECT_EQ(0, chdir(saved.c_str())); }
};

std::map<std::string, std::string> probe(const std::string& path) {
    const program_result r =
        run_program("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames", "-of",
                                "default=noprint_wrappers=1", path});
    EXPECT_EQ(0, r.exit_code) << r.err;
    std::map<std::string, std::string> fields;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

TEST(encoder_pipe, records_the_frames_as_h264_under_a_hostile_name) {
    temp_dir dir;
    working_dir here(dir.path);
    const int frames = 5;
    // Frame 0 is red, stored as B, G, R, A: a swapped channel order would show blue.
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < frames; i++)
        pictures.emplace_back(frame_pixels, i == 0 ? 0xFFFF0000 : 0xFF000000 | i * 0x302010);

    ASSERT_EQ(0, host_open("test", 3, 0, 1, hostile_name.c_str()));
    input_state input{};
    EXPECT_TRUE(host_frame(nullptr, &input)); // the first poll has no picture
    for (const auto& picture : pictures) EXPECT_TRUE(host_frame(picture.data(), &input));
    host_close();

    // The encoder wrote exactly the named file and no shell ran any of it.
    EXPECT_EQ(std::vector<std::string>{hostile_name}, list_dir(dir.path));
    std::map<std::string, std::string> info = probe(dir.file(hostile_name));
    EXPECT_EQ("h264", info["codec_name"]);
    EXPECT_EQ("640", info["width"]);
    EXPECT_EQ("448", info["height"]);
    EXPECT_EQ(std::to_string(frames), info["nb_read_frames"]);

    const program_result first =
        run_program("ffmpeg", {"-v", "error", "-i", dir.file(hostile_name), "-frames:v", "1", "-f",
                               "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(size_t(640 * 448 * 3), first.out.size()) << first.err;
    size_t centre = (224 * 640 + 320) * 3;
    EXPECT_GT(uint8_t(first.out[centre]), 200);
    EXPECT_LT(uint8_t(first.out[centre + 1]), 60);
    EXPECT_LT(uint8_t(first.out[centre + 2]), 60);
}

// Names that the encoder would read as an option or as a protocol, given
// relative to the working directory: each must become that file, nothing else.
TEST(encoder_pipe, records_into_names_the_encoder_could_misread) {
    for (const std::string name : {"-clip.mp4", "--clip.mp4", "pipe:1.mp4"}) {
        temp_dir dir;
        working_dir here(dir.path);
        ASSERT_EQ(0, host_open("test", 3, 0, 1, name.c_str()));
        std::vector<uint32_t> picture(frame_pixels, 0xFF204060);
        input_state input{};
        for (int i = 0; i < 3; i++) EXPECT_TRUE(host_frame(picture.data(), &input));
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, host_close()) << name;
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << name;
        EXPECT_EQ(std::vector<std::string>{name}, list_dir(dir.path));
        EXPECT_EQ("3", probe(dir.file(name))["nb_read_frames"]) << name;
    }
}

TEST(encoder_pipe, passes_the_exact_argument_list_and_survives_an_ended_encoder) {
    temp_dir dir;
    std::string arguments_file = dir.file("arguments");
    // A stand-in encoder that records its arguments and ends without reading a byte.
    write_script(dir, "ffmpeg", "printf '%s\\0' \"$@\" > '" + arguments_file + "'\nexit 0\n");
    search_path fake(dir.path);
    std::string output = dir.file(hostile_name);

    ASSERT_EQ(0, host_open("test", 3, 0, 1, output.c_str()));
    std::vector<uint32_t> picture(frame_pixels, 0xFF123456);
    input_state input{};
    // The pipe holds less than one frame, so these writes meet the ended encoder.
    for (int i = 0; i < 3; i++) EXPECT_TRUE(host_frame(picture.data(), &input));
    host_close();

    std::vector<uint8_t> raw = read_file(arguments_file);
    std::vector<std::string> arguments;
    std::string current;
    for (uint8_t byte : raw) {
        if (byte == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(byte));
        }
    }
    // Behind "file:" the path can only be a file name to the encoder.
    const std::string target = "file:" + output;
    // clang-format off
    std::vector<std::string> expected = {
        "-loglevel", "error", "-xerror", "-y",
        "-fflags", "+discardcorrupt", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "320x224", "-r", "59.185606",
        "-i", "-",
        "-vf", "scale=640:448:flags=neighbor", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18",
        "-movflags", "+empty_moov", "-frag_duration", "1000000", "-flush_packets", "1",
        target};
    // clang-format on
    EXPECT_EQ(expected, arguments);
    EXPECT_FALSE(file_exists(dir.file("pwned_semi")));

    // The broken pipe left no signal behind, blocked or pending.
    sigset_t mask;
    sigset_t pending;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE));
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(encoder_pipe, missing_encoder_is_a_start_up_error) {
    temp_dir dir;
    search_path nowhere(dir.path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, host_open("test", 3, 0, 1, dir.file("out.mp4").c_str()));
    EXPECT_EQ("error: cannot start ffmpeg for --record\n", testing::internal::GetCapturedStderr());
    // Nothing was started, so closing has nothing to wait for.
    host_close();
    EXPECT_FALSE(file_exists(dir.file("out.mp4")));
}

} // namespace

// A terminal's Ctrl-C goes to the foreground process group; the encoder sits
// in a group of its own so that only the run hears it and closes the pipe.
TEST(encoder_pipe, encoder_runs_in_its_own_process_group) {
    temp_dir dir;
    std::string group_file = dir.file("group");
    // Builtins only: the search path holds nothing but this script.
    write_script(dir, "ffmpeg",
                 "read -r _ _ _ _ group _ < /proc/$$/stat\necho $group > '" + group_file +
                     "'\nwhile read -r _; do :; done\n");
    search_path fake(dir.path);

    ASSERT_EQ(0, host_open("test", 3, 0, 1, dir.file("out.mp4").c_str()));
    // One frame, so that the close waits for the encoder instead of discarding it.
    std::vector<uint32_t> picture(frame_pixels, 0);
    input_state input{};
    host_frame(picture.data(), &input);
    host_close();
    std::vector<uint8_t> raw = read_file(group_file);
    ASSERT_FALSE(raw.empty());
    const long group = std::stol(std::string(raw.begin(), raw.end()));
    EXPECT_NE(group, static_cast<long>(getpgrp()));
}
