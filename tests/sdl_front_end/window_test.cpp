// The front end on a real SDL: a window on a private X server, the dummy
// sound driver, synthetic key and quit events, the frame pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/sdl_front_end.h"
#include "window_fixture.h"

namespace {

const std::vector<uint32_t> picture(320 * 224, 0xFF2040C0);

TEST_F(sdl_window, opens_a_scaled_resizable_window_and_runs_frames) {
    ASSERT_EQ(open(2, 0), 0);
    // Only the front end's own lines: libraries below SDL may print theirs.
    EXPECT_TRUE(lines_starting(open_messages, "error: SDL_").empty()) << open_messages;
    EXPECT_TRUE(lines_starting(open_messages, "warning: no ").empty()) << open_messages;
    SDL_Window* window = open_window();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "skelwyn window test");
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 448);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(is_fullscreen(window));
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(window), &info), 0) << SDL_GetError();
    EXPECT_FALSE(info.flags & SDL_RENDERER_PRESENTVSYNC) << "the front end paces itself";
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));

    // The first frame of a run has no picture; later ones do.
    input_state input{};
    EXPECT_TRUE(frame(nullptr, &input));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame(picture.data(), &input));
    const input_state nothing{};
    EXPECT_EQ(0, std::memcmp(&input, &nothing, sizeof input)) << "no key held, no controller";

    shutdown();
    EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL is shut down";
}

// The frame step sleeps to its deadline: N frames from the opening take at
// least N frame times, less one sleep's truncation to whole milliseconds and a
// little for the two clocks. A lower bound only, which load cannot break.
TEST_F(sdl_window, frames_are_paced_to_the_machine_rate) {
    constexpr int frames = 60;
    constexpr double frame_seconds = 1 / 59.185606;
    constexpr double allowance = 0.002;
    // Before the opening, where the first deadline is counted from.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(open(1, 0), 0);
    input_state input{};
    ASSERT_TRUE(frame(nullptr, &input));
    for (int i = 1; i < frames; ++i) ASSERT_TRUE(frame(picture.data(), &input));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed.count(), frames * frame_seconds - allowance);
}

TEST_F(sdl_window, starts_in_fullscreen_desktop_mode) {
    ASSERT_EQ(open(3, 1), 0);
    SDL_Window* window = open_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(is_fullscreen(window));
    input_state input{};
    EXPECT_TRUE(frame(picture.data(), &input));
}

TEST_F(sdl_window, f11_toggles_fullscreen_on_every_key_down_repeats_included) {
    ASSERT_EQ(open(1, 0), 0);
    SDL_Window* window = open_window();
    ASSERT_NE(window, nullptr);
    struct step {
        int presses; // the first a fresh press, the others repeats of a held key
        bool fullscreen_after;
    };
    const step steps[] = {{1, true}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}};
    input_state input{};
    for (const step& s : steps) {
        for (int i = 0; i < s.presses; ++i) push_key(SDLK_F11, i > 0);
        // The key's release changes nothing.
        push_key(SDLK_F11, false, SDL_KEYUP);
        ASSERT_TRUE(frame(picture.data(), &input));
        EXPECT_EQ(is_fullscreen(window), s.fullscreen_after) << s.presses << " presses";
    }
}

TEST_F(sdl_window, escape_quits_even_in_fullscreen_and_stops_the_frame_there) {
    ASSERT_EQ(open(3, 1), 0);
    // A key release of Escape is no quit.
    push_key(SDLK_ESCAPE, false, SDL_KEYUP);
    input_state input{};
    ASSERT_TRUE(frame(nullptr, &input));

    push_key(SDLK_ESCAPE);
    push_event(SDL_USEREVENT);
    // Marks in the input that reading the keyboard would overwrite.
    input.start = 1;
    input.test = 1;
    EXPECT_FALSE(frame(picture.data(), &input));
    EXPECT_EQ(input.start, 1) << "no input is read after the quit";
    EXPECT_EQ(input.test, 1);
    EXPECT_EQ(queued_user_events(), 1) << "events behind the quit stay queued";
}

TEST_F(sdl_window, closing_the_window_quits_after_the_events_before_it) {
    ASSERT_EQ(open(1, 0), 0);
    SDL_Window* window = open_window();
    ASSERT_NE(window, nullptr);
    push_key(SDLK_F11);
    push_event(SDL_QUIT);
    push_key(SDLK_F11);
    input_state input{};
    EXPECT_FALSE(frame(picture.data(), &input));
    EXPECT_TRUE(is_fullscreen(window)) << "only the F11 before the quit was handled";
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
}

TEST_F(sdl_window, audio_starts_with_silence_and_drops_batches_above_the_limit) {
    ASSERT_EQ(open(1, 0), 0);
    const SDL_AudioDeviceID device = open_audio_device();
    ASSERT_NE(device, 0u) << "the dummy sound driver gives a device";
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PAUSED) << "paused until the first batch";
    // Holding the device's lock keeps its thread from draining the queue meanwhile.
    SDL_LockAudioDevice(device);
    std::vector<stereo_frame> batch(4096, stereo_frame{1000, -1000});
    struct step {
        uint64_t frames;
        uint32_t queued_after;
    };
    const step steps[] = {
        {100, 6660 + 400},              // silence first: about 30 ms ahead of the samples
        {4096, 6660 + 400 + 16384},     // between the limits: just the samples
        {4096, 6660 + 400 + 2 * 16384}, // 23,444 bytes were queued: not above 26,640
        {4096, 6660 + 400 + 2 * 16384}, // 39,828 bytes queued: dropped whole
        {1, 6660 + 400 + 2 * 16384},
    };
    for (const step& s : steps) {
        sdl_queue_audio(batch.data(), s.frames);
        EXPECT_EQ(SDL_GetQueuedAudioSize(device), s.queued_after) << s.frames << " frames";
    }
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
    SDL_UnlockAudioDevice(device);

    // A second run in the same process starts from an empty queue again.
    shutdown();
    EXPECT_EQ(SDL_WasInit(0), 0u);
    ASSERT_EQ(open(1, 0), 0);
    const SDL_AudioDeviceID again = open_audio_device();
    ASSERT_NE(again, 0u);
    SDL_LockAudioDevice(again);
    sdl_queue_audio(batch.data(), 10);
    EXPECT_EQ(SDL_GetQueuedAudioSize(again), 6660u + 40u);
    SDL_UnlockAudioDevice(again);
}

TEST_F(sdl_window, without_a_sound_device_the_run_goes_on_silent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(open(1, 0), 0);
    const std::vector<std::string> warnings = lines_starting(open_messages, "warning: ");
    ASSERT_EQ(warnings.size(), 1u) << open_messages;
    EXPECT_EQ(warnings[0].rfind("warning: no sound: ", 0), 0u) << warnings[0];
    EXPECT_GT(warnings[0].size(), std::string("warning: no sound: ").size()) << "SDL's reason follows";
    EXPECT_EQ(open_audio_device(), 0u);
    const stereo_frame sound[16] = {};
    sdl_queue_audio(sound, 16);
    input_state input{};
    EXPECT_TRUE(frame(picture.data(), &input));
}

} // namespace
