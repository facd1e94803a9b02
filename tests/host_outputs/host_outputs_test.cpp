#include "host/host_outputs.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(host_outputs, window_run_is_refused_when_sdl_cannot_start) {
    // A video driver that does not exist makes SDL's start-up fail on any machine.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, host_open("title", 3, 0, 0, nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(0u, err.rfind("error: SDL_Init: ", 0)) << err;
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
