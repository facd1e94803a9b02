// Two outputs of one run, an output and the input script, or an output and a
// ROM file of the run, that name one file are refused before anything is read
// or written: one "error: " line naming the options and the files, exit code
// 2. Names are compared as the system resolves them. A --wav or --screenshot
// path that is a FIFO or a socket is refused as well, with exit code 1.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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
    int exit_code = 2;             // of a refused run
};

void PrintTo(const shared_case& c, std::ostream* out) { *out << c.name; }

// Every regular file under `root` with its content, by its path; links are
// not followed (one of them is a loop).
std::map<std::string, std::vector<uint8_t>> file_contents(const std::string& root) {
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.symlink_status().type() == fs::file_type::regular)
            contents[entry.path().string()] = read_file(entry.path().string());
    }
    return contents;
}

// A socket file at `path` that nobody listens on; made from inside its
// directory, since a socket's whole path must be short.
bool make_socket_file(const fs::path& path) {
    const fs::path here = fs::current_path();
    fs::current_path(path.parent_path());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.filename().string();
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    fs::current_path(here);
    return made;
}

class shared_output : public ::testing::TestWithParam<shared_case> {
  protected:
    temp_dir dir;
    // An input script and other names of it, links to a file not yet there
    // (one of them relative from a folder, one through another link), a link
    // to a ROM file and one to a ROM file not there, a loop of links, a second
    // system ROM directory with its own --bios file, and a FIFO and a socket
    // with no reader.
    void SetUp() override {
        write_minimal_rom_set(dir.path, idle_system_program());
        std::ofstream(dir.file("script")) << script_text;
        fs::create_hard_link(dir.file("script"), dir.file("hard-link"));
        fs::create_symlink("script", dir.file("link"));
        fs::create_symlink("new.wav", dir.file("dangling"));
        fs::create_symlink(dir.file("dangling"), dir.file("chain"));
        fs::create_directory(dir.file("sub"));
        fs::create_symlink("../new.wav", dir.file("sub/up"));
        fs::create_symlink("sub/563-v1.v1", dir.file("sub-rom-link"));
        fs::create_symlink("loop", dir.file("loop"));
        fs::create_symlink("563-p2.sp2", dir.file("rom-link"));
        fs::create_directory(dir.file("sys"));
        fs::copy_file(dir.file("vtsys-e.rom"), dir.file("sys/custom.rom"));
        for (const char* name : {"vttext.rom", "vtsnd.rom", "vtzoom.rom"})
            fs::copy_file(dir.file(name), dir.file(std::string("sys/") + name));
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        fs::create_symlink("fifo", dir.file("fifo-link"));
        ASSERT_TRUE(make_socket_file(dir.file("socket")));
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
    const auto contents_before = file_contents(dir.path);
    // An output that waits for a reader would hold the run for ever.
    running_program running = start_program(SKELWYN_PROGRAM, args);
    const bool ended = program_ended_within(running, 60000);
    if (!ended) kill(running.pid, SIGKILL);
    const program_result r = finish_program(running);
    ASSERT_TRUE(ended) << "the run did not end";
    if (c.line.empty()) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find("error: "), std::string::npos) << r.err;
        return;
    }
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.err, resolve(c.line));
    std::vector<std::string> after = list_dir(dir.path);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    // The script and every ROM file as they were.
    EXPECT_TRUE(file_contents(dir.path) == contents_before);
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
        shared_case{"chain_of_links_to_a_file_not_yet_there",
                    {"--wav", "DIR/chain", "--record", "REL/new.wav"},
                    "error: --wav DIR/chain and --record REL/new.wav name the same file\n"},
        shared_case{"relative_link_in_a_folder_to_a_file_not_yet_there",
                    {"--wav", "DIR/sub/up", "--screenshot", "1:DIR/new.wav"},
                    "error: --wav DIR/sub/up and --screenshot DIR/new.wav name the same file\n"},
        shared_case{"screenshots_of_one_file",
                    {"--screenshot", "1:DIR/shot.png", "--screenshot", "2:REL/shot.png"},
                    ""},
        shared_case{"outputs_into_a_device", {"--wav", "/dev/null", "--screenshot", "1:/dev/null"}, ""},
        // An output over a file of the ROM set, system side included.
        shared_case{"wav_over_a_program_rom",
                    {"--wav", "DIR/563-p1.p1"},
                    "error: --wav DIR/563-p1.p1 names the ROM file DIR/563-p1.p1\n"},
        shared_case{"record_over_a_sprite_rom",
                    {"--record", "REL/563-c8.c8"},
                    "error: --record REL/563-c8.c8 names the ROM file DIR/563-c8.c8\n"},
        shared_case{"missed_entry_list_over_a_sample_rom",
                    {"--dump-misses", "DIR/sub/../563-v3.v3"},
                    "error: --dump-misses DIR/sub/../563-v3.v3 names the ROM file DIR/563-v3.v3\n"},
        shared_case{"screenshot_over_the_fix_rom",
                    {"--screenshot", "9:DIR/shot.png", "--screenshot", "5:DIR//563-s1.s1"},
                    "error: --screenshot DIR//563-s1.s1 names the ROM file DIR/563-s1.s1\n"},
        shared_case{"screenshot_over_the_sound_program",
                    {"--screenshot", "0:DIR/563-m1.m1"},
                    "error: --screenshot DIR/563-m1.m1 names the ROM file DIR/563-m1.m1\n"},
        shared_case{"screenshot_over_the_system_rom",
                    {"--screenshot", "5:DIR/vtsys-e.rom"},
                    "error: --screenshot DIR/vtsys-e.rom names the ROM file DIR/vtsys-e.rom\n"},
        shared_case{"wav_over_the_bios_file_of_the_bios_path",
                    {"--bios-path", "DIR/sys", "--bios", "custom.rom", "--wav", "DIR/sys/custom.rom"},
                    "error: --wav DIR/sys/custom.rom names the ROM file DIR/sys/custom.rom\n"},
        shared_case{"record_over_the_zoom_rom_of_the_bios_path",
                    {"--bios-path", "DIR/sys", "--record", "DIR/sys/vtzoom.rom"},
                    "error: --record DIR/sys/vtzoom.rom names the ROM file DIR/sys/vtzoom.rom\n"},
        shared_case{"link_to_a_rom",
                    {"--wav", "DIR/rom-link"},
                    "error: --wav DIR/rom-link names the ROM file DIR/563-p2.sp2\n"},
        shared_case{"link_to_a_rom_file_not_there",
                    {"--rom-path", "DIR/sub", "--wav", "DIR/sub-rom-link"},
                    "error: --wav DIR/sub-rom-link names the ROM file DIR/sub/563-v1.v1\n"},
        shared_case{"rom_file_not_there",
                    {"--rom-path", "DIR/sub", "--screenshot", "1:REL/sub/563-v1.v1"},
                    "error: --screenshot REL/sub/563-v1.v1 names the ROM file DIR/sub/563-v1.v1\n"},
        shared_case{"system_files_of_a_directory_not_read",
                    {"--bios-path", "DIR/sys", "--bios", "custom.rom", "--wav", "DIR/vtsys-e.rom",
                     "--screenshot", "1:DIR/vttext.rom"},
                    ""},
        // Outputs that would wait for a reader.
        shared_case{"wav_into_a_fifo",
                    {"--wav", "DIR/fifo"},
                    "error: --wav DIR/fifo is a FIFO or a socket, not a file\n",
                    1},
        shared_case{"screenshot_through_a_link_to_a_fifo",
                    {"--screenshot", "1:DIR/fifo-link"},
                    "error: --screenshot DIR/fifo-link is a FIFO or a socket, not a file\n",
                    1},
        shared_case{"wav_through_a_link_to_a_fifo",
                    {"--wav", "DIR/fifo-link"},
                    "error: --wav DIR/fifo-link is a FIFO or a socket, not a file\n",
                    1},
        // A loop is followed only as far as the system would: no file to write.
        shared_case{
            "wav_through_a_loop_of_links", {"--wav", "DIR/loop"}, "error: cannot write DIR/loop\n", 1},
        shared_case{"wav_into_a_socket",
                    {"--wav", "DIR/socket"},
                    "error: --wav DIR/socket is a FIFO or a socket, not a file\n",
                    1},
        shared_case{"missed_entry_list_into_a_fifo", {"--dump-misses", "DIR/fifo"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
