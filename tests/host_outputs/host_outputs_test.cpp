#include "host/host_outputs.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(host_outputs, window_run_is_refused_until_there_is_a_window) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, host_open("title", 3, 0, 0, nullptr));
    EXPECT_EQ("error: no window support in this build; use --headless\n",
              testing::internal::GetCapturedStderr());
}

TEST(host_outputs, headless_frames_go_on_and_leave_the_input_alone) {
    ASSERT_EQ(0, host_open("title", 3, 0, 1, nullptr));
    input_state input{};
    std::vector<uint32_t> frame(320 * 224, 0xFF00FF00);
    EXPECT_TRUE(host_frame(nullptr, &input));
    EXPECT_TRUE(host_frame(frame.data(), &input));
    input_state zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &input, sizeof input));
    // Sound without a WAV file or a window goes nowhere and does no harm.
    stereo_frame sound[4] = {};
    audio_output(sound, 4);
    host_close();
}

} // namespace
