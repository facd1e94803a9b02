// SIGINT and SIGTERM end a headless run without a frame limit the way its
// last frame would: exit code 0, the WAV header rewritten with the sizes of
// the sound written, and every frame that ran in the video.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/host_startup/scratch_dir.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"

namespace {

namespace fs = std::filesystem;

uint32_t le32(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

TEST(stop_signal, ends_the_run_with_finished_wav_and_video) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const std::string label = signal_number == SIGINT ? "SIGINT" : "SIGTERM";
        scratch_dir dir;
        write_minimal_rom_set(dir.path(), idle_system_program());
        const std::string wav = dir.file("run.wav"), video = dir.file("run.mp4");
        running_program running = start_program(
            SKELWYN_PROGRAM, {"--rom-path", dir.path(), "--headless", "--wav", wav, "--record", video});
        ASSERT_GT(running.pid, 0) << label;
        // Some frames' sound on disk shows that the loop runs; then the signal.
        const uintmax_t some_frames = 44 + 4 * 938 * 8;
        for (int i = 0; i < 1000 && (!fs::exists(wav) || fs::file_size(wav) < some_frames); ++i)
            usleep(10000);
        kill(running.pid, signal_number);
        const program_result r = finish_program(running);
        EXPECT_EQ(r.exit_code, 0) << label << "\n" << r.err;
        EXPECT_NE(r.err.find("[exec] native blocks"), std::string::npos) << label << ": shutdown ran\n"
                                                                         << r.err;

        uint8_t header[44] = {};
        FILE* f = std::fopen(wav.c_str(), "rb");
        ASSERT_NE(f, nullptr) << label;
        EXPECT_EQ(std::fread(header, 1, sizeof header, f), sizeof header) << label;
        std::fclose(f);
        const uintmax_t size = fs::file_size(wav);
        ASSERT_GE(size, some_frames) << label;
        EXPECT_EQ(le32(header + 40), size - 44) << label << ": data size";
        EXPECT_EQ(le32(header + 4), size - 8) << label << ": RIFF size";

        // The frames that ran, from the length of their sound: the sound of
        // n frames is n x 202,752 / 216 stereo frames, rounded down.
        const uintmax_t audio_frames = (size - 44) / 4;
        const uintmax_t frames_run = (audio_frames * 216 + 202752 - 1) / 202752;
        EXPECT_EQ(audio_frames, frames_run * 202752 / 216) << label << ": the sound of whole frames";
        const std::string counted =
            command_output({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                            "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", video});
        EXPECT_EQ(counted, std::to_string(frames_run) + "\n") << label << ": frames in the video";
    }
}

} // namespace
