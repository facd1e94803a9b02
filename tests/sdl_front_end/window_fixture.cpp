/*
 * Gives window tests a real SDL window on a private X server and ways to inspect it from outside.
 * The server starts once per suite, and before each test the environment is pointed at it, which
 * must precede sdl_open because SDL picks its drivers when it starts. The wrappers around the
 * front end keep its captured error output and the opened flag, which decides whether TearDown
 * shuts SDL down.
 */
#include "window_fixture.h"

#include <cstdlib>

std::unique_ptr<xvfb_display> sdl_window::display;

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
        // When the last line has no line end, end is the text's length, and this step past it ends
        // the loop.
        start = end + 1;
    }
    return found;
}

SDL_Window* open_window() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

SDL_AudioDeviceID open_audio_device() {
    // An id without an open device reports SDL_AUDIO_STOPPED, while a paused device counts as
    // open.
    for (SDL_AudioDeviceID id = 1; id < 64; ++id)
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
    return 0;
}

void push_key(SDL_Keycode key, bool repeat, Uint32 type) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void push_event(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// With no buffer, a peek only counts the events and leaves them queued.
int queued_user_events() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT); }

bool is_fullscreen(SDL_Window* window) {
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so a plain non-zero
    // test would accept that other mode too.
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void sdl_window::SetUpTestSuite() { display = std::make_unique<xvfb_display>(); }

void sdl_window::TearDownTestSuite() { display.reset(); }

void sdl_window::SetUp() {
    if (!display->started()) GTEST_SKIP() << "window tests skipped: " << display->problem();
    setenv("DISPLAY", display->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Nobody clicks the test's window: without this SDL ignores controller
    // presses while the window lacks keyboard focus.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
}

void sdl_window::TearDown() {
    if (opened) sdl_shutdown();
}

int sdl_window::open(int32_t scale, int32_t fullscreen) {
    testing::internal::CaptureStderr();
    const int result = sdl_open("skelwyn window test", scale, fullscreen);
    open_messages = testing::internal::GetCapturedStderr();
    // Stays false after a failed open, so TearDown does not shut down a front end that never
    // started.
    opened = result == 0;
    return result;
}

void sdl_window::shutdown() {
    sdl_shutdown();
    opened = false;
}

bool sdl_window::frame(const uint32_t* pixels, input_state* input) {
    testing::internal::CaptureStderr();
    const bool going_on = sdl_frame(pixels, input);
    frame_messages = testing::internal::GetCapturedStderr();
    return going_on;
}
