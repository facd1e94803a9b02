// Start-up failures of the window, which need no display to provoke.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <string>

#include "host/sdl_front_end.h"

namespace {

struct failure_case {
    const char* video_driver;
    const char* message_start;
};

TEST(sdl_open, failures_print_one_error_line_and_leave_sdl_shut_down) {
    const failure_case cases[] = {
        // A driver that does not exist: SDL itself cannot start.
        {"no-such-driver", "error: SDL_Init: "},
        // SDL's dummy video driver has windows but no accelerated renderer.
        {"dummy", "error: SDL_CreateRenderer: "},
    };
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const failure_case& c : cases) {
        setenv("SDL_VIDEODRIVER", c.video_driver, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sdl_open("title", 3, 0), -1) << c.video_driver;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.message_start, 0), 0u) << err;
        EXPECT_GT(err.size(), std::string(c.message_start).size() + 1) << "SDL's reason follows: " << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_EQ(SDL_WasInit(0), 0u) << c.video_driver;
    }
    unsetenv("SDL_VIDEODRIVER");
}

// No display and no driver named: SDL would take its offscreen driver and the
// window would never be seen. Libraries below SDL may print lines of their
// own while they look for a display, so only ours is looked for.
TEST(sdl_open, without_a_display_the_window_is_refused) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sdl_open("title", 3, 0), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "error: no display for the window; use --headless to run without one\n";
    const size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_TRUE(at == 0 || err[at - 1] == '\n') << "a line of its own: " << err;
    EXPECT_EQ(err.find("error: SDL_"), std::string::npos) << err;
    EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL is shut down";
}

} // namespace
