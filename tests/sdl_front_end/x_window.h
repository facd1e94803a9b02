// What the X server holds for an SDL window, reached through the Xlib that SDL
// itself loads at run time: the pixels that reached the window, and the one
// duty of a window manager that the tests need.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The window's contents as the server has them: 0xRRGGBB, rows top to bottom.
struct x_window_picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

::testing::AssertionResult x_read_window(SDL_Window* window, x_window_picture* picture);

struct xlib_calls;

// The virtual display runs no window manager, so a fullscreen-desktop request
// changes nothing there. This stands in for one, on a connection of its own:
// it hears the requests sent to the root window from its creation on and
// grants those that ask for fullscreen, as a manager would, with the whole screen.
class x_fullscreen_manager {
  public:
    explicit x_fullscreen_manager(const std::string& display_name);
    ~x_fullscreen_manager();
    x_fullscreen_manager(const x_fullscreen_manager&) = delete;
    x_fullscreen_manager& operator=(const x_fullscreen_manager&) = delete;

    ::testing::AssertionResult listening() const;
    // Grants the fullscreen requests heard since the last call; how many windows it gave the screen.
    int grant_requests();

  private:
    std::unique_ptr<xlib_calls> x_;
    std::string problem_;
};
