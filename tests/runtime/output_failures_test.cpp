// The whole program when an output cannot be written: the run goes on to its
// last frame, then a lost video or WAV file ends it with exit code 1, a lost
// screenshot or missed-entry list is told and the exit code stays 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host_outputs/test_support.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"

namespace {

constexpr int run_frames = 3;
// Three frames of 202,752 cycles: 2,816 stereo frames at 216 cycles each.
constexpr uint64_t run_wav_bytes = 44 + 4 * 2816;
const char* const shutdown_line = "[exec] native blocks";

class output_failures : public ::testing::Test {
  protected:
    temp_dir dir;
    void SetUp() override { write_minimal_rom_set(dir.path, idle_system_program()); }
    program_result run(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--rom-path", dir.path, "--headless", "--frames",
                                         std::to_string(run_frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(SKELWYN_PROGRAM, args);
    }
};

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

std::string in_dir(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
    return text;
}

class late_failure : public output_failures, public ::testing::WithParamInterface<late_failure_case> {};

TEST_P(late_failure, is_the_last_line_and_sets_the_exit_code) {
    const late_failure_case& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(in_dir(a, dir.path));
    const program_result r = run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    const std::string last = in_dir(c.last_line, dir.path);
    ASSERT_GT(r.err.size(), last.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
    EXPECT_LT(r.err.find(shutdown_line), r.err.size() - last.size()) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    runtime, late_failure,
    ::testing::Values(
        late_failure_case{
            "wav_on_a_full_device", {"--wav", "/dev/full"}, 1, "error: cannot write /dev/full\n"},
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

// A video that the real encoder could not write: the sound is still whole.
TEST_F(output_failures, video_into_a_missing_directory_ends_with_exit_code_1) {
    const std::string video = dir.file("no-such-dir/run.mp4");
    const std::string wav = dir.file("run.wav");
    const program_result r = run({"--record", video, "--wav", wav});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(count_lines_starting(r.err, "error: "), 1u) << r.err;
    EXPECT_NE(r.err.find("error: the video " + video + " is missing or incomplete: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(shutdown_line), std::string::npos) << r.err;
    EXPECT_EQ(read_file(wav).size(), run_wav_bytes);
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

} // namespace
