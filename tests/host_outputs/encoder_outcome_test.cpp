// How the video encoder ended, and whether it took every frame, is told when
// the recording closes: a missing or cut video is never taken for success.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/host_outputs.h"
#include "test_support.h"

namespace {

constexpr int frame_pixels = 320 * 224;

// Hands four frames to the encoder and closes; the result of the close and
// what it printed.
std::pair<int, std::string> record_four_frames(const std::string& video) {
    EXPECT_EQ(0, host_open("test", 3, 0, 1, video.c_str()));
    std::vector<uint32_t> picture(frame_pixels, 0xFF336699);
    input_state input{};
    // An encoder that has ended must not end or stop the run.
    for (int i = 0; i < 4; i++) EXPECT_TRUE(host_frame(picture.data(), &input));
    testing::internal::CaptureStderr();
    const int result = host_close();
    return {result, testing::internal::GetCapturedStderr()};
}

struct ending_case {
    const char* name;
    const char* script; // the stand-in encoder, reading the frames from its standard input
    const char* reason; // the end of the error line; empty when the video is whole
};

void PrintTo(const ending_case& c, std::ostream* out) { *out << c.name; }

class encoder_ending : public ::testing::TestWithParam<ending_case> {};

TEST_P(encoder_ending, is_told_at_the_close) {
    const ending_case& c = GetParam();
    temp_dir dir;
    write_script(dir, "ffmpeg", c.script);
    search_path fake(path_with_first(dir.path));
    const std::string video = dir.file("run.mp4");

    const auto [result, err] = record_four_frames(video);
    if (*c.reason == '\0') {
        EXPECT_EQ(0, result);
        EXPECT_EQ("", err);
    } else {
        EXPECT_EQ(-1, result);
        EXPECT_EQ("error: the video " + video + " is missing or incomplete: " + c.reason + "\n", err);
    }
}

// A frame is larger than the pipe holds, so the frame writes always meet an
// encoder that has stopped reading.
INSTANTIATE_TEST_SUITE_P(
    host_outputs, encoder_ending,
    ::testing::Values(ending_case{"took_every_frame", "cat > /dev/null\n", ""},
                      ending_case{"exited_with_an_error", "cat > /dev/null\nexit 3\n",
                                  "ffmpeg exited with code 3"},
                      ending_case{"died_of_a_signal_mid_run", "head -c 300000 > /dev/null\nkill -KILL $$\n",
                                  "ffmpeg ended by signal 9"},
                      ending_case{"ended_without_reading", "exit 0\n", "ffmpeg stopped taking frames"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real encoder refuses a name without a known container after it has started.
TEST(encoder_ending, real_encoder_that_cannot_write_its_file_is_an_error) {
    temp_dir dir;
    const std::string video = dir.file("run.xyz");
    const auto [result, err] = record_four_frames(video);
    EXPECT_EQ(-1, result);
    const std::string line =
        "error: the video " + video + " is missing or incomplete: ffmpeg exited with code ";
    EXPECT_EQ(0u, err.rfind(line, 0)) << err;
    EXPECT_EQ(err.size() - 1, err.find('\n')) << "one line: " << err;
    EXPECT_FALSE(file_exists(video));
}

} // namespace
