// Two outputs of one run, or an output and the input script, that name one
// file are refused before anything is written: one "error: " line naming
// both options and the file, exit code 2. Names are compared as the system
// resolves them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_outputs/test_support.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"

namespace {

namespace fs = std::filesystem;

const char* const script_text = "# a script\n";

struct shared_case {
    const char* name;
    std::vector<std::string> args; // "DIR" is the run's directory, "REL" the same relative to here
    std::string line;              // the error line; empty: the run is not refused
};

void PrintTo(const shared_case& c, std::ostream* out) { *out << c.name; }

class shared_output : public ::testing::TestWithParam<shared_case> {
  protected:
    temp_dir dir;
    // An input script and other names of it, and a link to a file not yet there.
    void SetUp() override {
        write_minimal_rom_set(dir.path, idle_system_program());
        std::ofstream(dir.file("script")) << script_text;
        fs::create_hard_link(dir.file("script"), dir.file("hard-link"));
        fs::create_symlink("script", dir.file("link"));
        fs::create_symlink("new.wav", dir.file("dangling"));
        fs::create_directory(dir.file("sub"));
    }
    std::string resolve(const std::string& text) const {
        return replace_all(replace_all(text, "DIR", dir.path), "REL", fs::relative(dir.path).string());
    }
};

TEST_P(shared_output, is_refused_before_anything_is_written) {
    const shared_case& c = GetParam();
    std::vector<std::string> args = {"--rom-path", dir.path, "--headless", "--frames", "3"};
    for (const std::string& a : c.args) args.push_back(resolve(a));
    std::vector<std::string> before = list_dir(dir.path);
    const program_result r = run_program(SKELWYN_PROGRAM, args);
    if (c.line.empty()) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find("error: "), std::string::npos) << r.err;
        return;
    }
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.err, resolve(c.line));
    std::vector<std::string> after = list_dir(dir.path);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    const std::vector<uint8_t> script = read_file(dir.file("script"));
    EXPECT_EQ(std::string(script.begin(), script.end()), script_text);
}

INSTANTIATE_TEST_SUITE_P(
    runtime, shared_output,
    ::testing::Values(
        shared_case{"wav_and_record",
                    {"--wav", "DIR/a.out", "--record", "DIR/./a.out"},
                    "error: --wav DIR/a.out and --record DIR/./a.out name the same file\n"},
        shared_case{"wav_and_screenshot",
                    {"--wav", "DIR/a.out", "--screenshot", "1:DIR/sub/../a.out"},
                    "error: --wav DIR/a.out and --screenshot DIR/sub/../a.out name the same file\n"},
        shared_case{"wav_and_missed_entry_list",
                    {"--dump-misses", "DIR//a.out", "--wav", "DIR/a.out"},
                    "error: --wav DIR/a.out and --dump-misses DIR//a.out name the same file\n"},
        shared_case{"record_and_screenshot",
                    {"--screenshot", "2:DIR/a.out", "--record", "REL/a.out"},
                    "error: --record REL/a.out and --screenshot DIR/a.out name the same file\n"},
        shared_case{"input_script_and_an_output",
                    {"--input", "DIR/script", "--dump-misses", "DIR/script"},
                    "error: --input DIR/script and --dump-misses DIR/script name the same file\n"},
        shared_case{"second_name_of_the_input_script",
                    {"--input", "DIR/script", "--wav", "DIR/hard-link"},
                    "error: --input DIR/script and --wav DIR/hard-link name the same file\n"},
        shared_case{"link_to_the_input_script",
                    {"--input", "DIR/script", "--screenshot", "0:DIR/link"},
                    "error: --input DIR/script and --screenshot DIR/link name the same file\n"},
        shared_case{"link_to_a_file_not_yet_there",
                    {"--wav", "DIR/dangling", "--record", "DIR/new.wav"},
                    "error: --wav DIR/dangling and --record DIR/new.wav name the same file\n"},
        shared_case{"screenshots_of_one_file",
                    {"--screenshot", "1:DIR/shot.png", "--screenshot", "2:REL/shot.png"},
                    ""},
        shared_case{"outputs_into_a_device", {"--wav", "/dev/null", "--screenshot", "1:/dev/null"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
