// The program's standard descriptors: one closed at start is taken by
// /dev/null, never by an output file; a reader of standard error that goes
// away costs nothing but the messages.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host_outputs/test_support.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"

namespace {

namespace fs = std::filesystem;

// Three frames of 202,752 cycles: 2,816 stereo frames at 216 cycles each.
constexpr uint64_t run_wav_bytes = 44 + 4 * 2816;

// The data size that the WAV header states.
uint32_t wav_data_size(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    if (bytes.size() < 44) return 0;
    return bytes[40] | bytes[41] << 8 | bytes[42] << 16 | static_cast<uint32_t>(bytes[43]) << 24;
}

TEST(standard_streams, closed_descriptor_is_taken_by_dev_null) {
    for (const int fd : {0, 1, 2}) {
        temp_dir dir;
        write_minimal_rom_set(dir.path, idle_system_program());
        const std::string wav = dir.file("run.wav");
        // The shell closes the descriptor and becomes the program.
        const std::string closing = "exec \"$0\" \"$@\" " + std::to_string(fd) + ">&-";
        running_program running = start_program(
            "/bin/sh", {"-c", closing, SKELWYN_PROGRAM, "--rom-path", dir.path, "--headless", "--wav", wav});
        ASSERT_GT(running.pid, 0);
        // Some frames' sound on disk: the outputs are open and the loop runs.
        const uintmax_t some_frames = 44 + 4 * 938 * 8;
        for (int i = 0; i < 1000 && (!fs::exists(wav) || fs::file_size(wav) < some_frames); ++i)
            usleep(10000);
        std::error_code ignored;
        const fs::path held =
            fs::read_symlink("/proc/" + std::to_string(running.pid) + "/fd/" + std::to_string(fd), ignored);
        EXPECT_EQ(held.string(), "/dev/null") << "descriptor " << fd;
        kill(running.pid, SIGTERM);
        const program_result r = finish_program(running);
        EXPECT_EQ(r.exit_code, 0) << "descriptor " << fd;
        // No message went into the sound.
        EXPECT_EQ(wav_data_size(wav) + 44, fs::file_size(wav)) << "descriptor " << fd;
    }
}

// As with "skelwyn ... 2>&1 | head -n1": the messages have no reader.
TEST(standard_streams, closed_reader_of_standard_error_loses_no_file) {
    temp_dir dir;
    write_minimal_rom_set(dir.path, idle_system_program());
    const std::string wav = dir.file("run.wav"), video = dir.file("run.mp4");
    running_program running =
        start_program(SKELWYN_PROGRAM, {"--rom-path", dir.path, "--headless", "--frames", "3", "--wav", wav,
                                        "--record", video});
    ASSERT_GT(running.pid, 0);
    close(running.err_fd);
    running.err_fd = -1;
    const program_result r = finish_program(running);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(wav).size(), run_wav_bytes);
    EXPECT_EQ(wav_data_size(wav), run_wav_bytes - 44);
    const std::string counted =
        command_output({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames", "-of", "csv=p=0", video});
    EXPECT_EQ(counted, "3\n");
}

} // namespace
