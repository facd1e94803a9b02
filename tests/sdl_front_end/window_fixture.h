// A window test: a private X server for the whole suite, the dummy sound
// driver, and the front end shut down after every test that opened it.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl_front_end.h"
#include "xvfb_display.h"

// The lines of `text` that begin with `prefix`, without their line ends.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix);

// Looked up through SDL's own lists, so the tests need no handle from the front end.
SDL_Window* open_window();
SDL_AudioDeviceID open_audio_device(); // 0 when none is open

void push_key(SDL_Keycode key, bool repeat = false, Uint32 type = SDL_KEYDOWN);
void push_event(Uint32 type);
int queued_user_events();
bool is_fullscreen(SDL_Window* window);

class sdl_window : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens and keeps what the opening printed in `open_messages`.
    int open(int32_t scale, int32_t fullscreen);
    void shutdown();
    // Runs a frame and keeps what it printed in `frame_messages`.
    bool frame(const uint32_t* pixels, input_state* input);

    static std::unique_ptr<xvfb_display> display;
    std::string open_messages;
    std::string frame_messages;
    bool opened = false;
};
