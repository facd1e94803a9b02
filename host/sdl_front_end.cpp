/*
 * Runs an SDL window with sound and gamepads. sdl_open creates the video objects and then tries
 * the optional audio and controllers; each sdl_frame polls events, reads input, draws and waits
 * for the frame's time, while sdl_queue_audio feeds the sound device. The handles and the pacing
 * clock are file-level state, so there is one window at a time. A video failure undoes what was
 * opened and returns -1, but missing sound or gamepads only print a warning. sdl_shutdown releases
 * what is open, except the video objects once the display is lost.
 */
#include "host/sdl_front_end.h"

#include <SDL.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/sdl_front_end_audio_queue.h"
#include "host/sdl_front_end_display.h"
#include "host/sdl_front_end_display_loss.h"
#include "host/sdl_front_end_input.h"
#include "host/sdl_front_end_letterbox.h"
#include "host/sdl_front_end_pacing.h"
#include "machine/video/line_renderer.h"

namespace {

SDL_Window* sdl_window;
SDL_Renderer* sdl_renderer;
SDL_Texture* sdl_texture;
int32_t fullscreen;
// Zero means no sound device: sdl_queue_audio then returns at once.
SDL_AudioDeviceID audio_device;
// The deadline of the current frame in performance-counter ticks, set by sdl_open and moved on by
// pace.
uint64_t next_frame_time;
SDL_GameController* gamepads[2]; // slot 0 is player 1
// Zero bytes are silence in the signed 16-bit format that open_audio asks for.
const uint8_t silence_buffer[sdl_silence_bytes] = {};

constexpr int frame_pitch = screen_width * 4;
constexpr int audio_rate = 55555;
constexpr int bytes_per_audio_frame = 4;
static_assert(sizeof(stereo_frame) == bytes_per_audio_frame, "queued as interleaved left/right pairs");

// The window size for a scale; any number is accepted, so keep the product in range.
int scaled(int32_t scale, int size) {
    // Multiplying in 64 bits avoids int overflow: scale 10,000,000 with size 300 gives
    // 3,000,000,000, which is clamped to 2,147,483,647.
    return static_cast<int>(std::clamp<int64_t>(int64_t{scale} * size, INT_MIN, INT_MAX));
}

// The message is printed before the shutdown, whose own SDL calls could replace the error text.
// The shutdown copes with a half-finished open because it skips null handles.
int open_failed(const char* call) {
    std::fprintf(stderr, "error: %s: %s\n", call, SDL_GetError());
    sdl_shutdown();
    return -1;
}

// Both failures, of the subsystem and of the device, end at the warning and leave audio_device at
// 0. An opened device starts paused until sdl_queue_audio starts it.
void open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = audio_rate;
        wanted.format = AUDIO_S16LSB;
        wanted.channels = 2;
        wanted.samples = 1024;
        // Queued, not called back; SDL converts to whatever the device plays.
        audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (audio_device != 0) return;
    }
    std::fprintf(stderr, "warning: no sound: %s\n", SDL_GetError());
}

void add_gamepad(int device_index) {
    // With both slots taken, a further controller is ignored. It is not remembered, so it has to
    // be connected again to get a slot that is freed later.
    const int slot = sdl_free_gamepad_slot(gamepads[0] != nullptr, gamepads[1] != nullptr);
    if (slot < 0) return;
    gamepads[slot] = SDL_GameControllerOpen(device_index);
    if (gamepads[slot])
        std::fprintf(stderr, "gamepad: %s is player %d\n", SDL_GameControllerName(gamepads[slot]), slot + 1);
}

void remove_gamepad(SDL_JoystickID instance) {
    // Iterating by reference lets the closed slot become null and thus free again. The other
    // player's controller keeps its slot.
    for (SDL_GameController*& pad : gamepads) {
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    }
}

void toggle_fullscreen() {
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(sdl_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// False when the user quits; the events behind the quit stay queued.
bool poll_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: return false;
        case SDL_KEYDOWN:
            // Repeats are not filtered: a held F11 flips on every repeat.
            if (event.key.keysym.sym == SDLK_ESCAPE) return false;
            if (event.key.keysym.sym == SDLK_F11) toggle_fullscreen();
            break;
        // For an added controller `which` is a device index, but for a removed one it is an
        // instance ID, hence the different parameter types of the two functions.
        case SDL_CONTROLLERDEVICEADDED: add_gamepad(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: remove_gamepad(event.cdevice.which); break;
        default: break;
        }
    }
    return true;
}

// The keyboard must come first: it assigns the start, coin and select bytes, while gamepads OR
// into them. In the other order a gamepad's press would be overwritten.
void read_input(input_state* input) {
    sdl_keyboard_input(SDL_GetKeyboardState(nullptr), input);
    if (gamepads[0]) read_gamepad(gamepads[0], {&input->p1, &input->start, &input->coin, &input->select});
    if (gamepads[1]) read_gamepad(gamepads[1], {&input->p2, &input->start2, &input->coin2, &input->select2});
}

void draw(const uint32_t* pixels) {
    SDL_UpdateTexture(sdl_texture, nullptr, pixels, frame_pitch);
    // Clears the whole target, so that no old picture remains outside the destination rectangle.
    SDL_RenderClear(sdl_renderer);
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(sdl_renderer, &w, &h) != 0) w = h = 0;
    const SDL_Rect destination = sdl_destination(fullscreen, w, h);
    SDL_RenderCopy(sdl_renderer, sdl_texture, nullptr, &destination);
    SDL_RenderPresent(sdl_renderer);
}

void pace() {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    // Advancing the previous deadline, not the current time, keeps small delays from adding up
    // over the frames; sdl_pace may still hand back a different deadline.
    next_frame_time += sdl_frame_ticks(frequency);
    const sdl_pacing_step step = sdl_pace(next_frame_time, SDL_GetPerformanceCounter(), frequency);
    next_frame_time = step.next_frame_time;
    if (step.early) SDL_Delay(step.delay_ms);
}

} // namespace

int sdl_open(const char* title, int32_t scale, int32_t fullscreen_start) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "error: SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    // This has to follow SDL_Init, since there is no current driver to ask about before it.
    if (sdl_no_display(std::getenv("SDL_VIDEODRIVER"), SDL_GetCurrentVideoDriver())) {
        std::fprintf(stderr, "error: no display for the window; use --headless to run without one\n");
        sdl_shutdown();
        return -1;
    }
    // Installed before the window exists, so that a connection lost during the rest of the opening
    // is handled too.
    sdl_watch_display_loss(SDL_GetCurrentVideoDriver());
    fullscreen = fullscreen_start;
    if (fullscreen)
        sdl_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0,
                                      SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
    else
        sdl_window =
            SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             scaled(scale, screen_width), scaled(scale, screen_height), SDL_WINDOW_RESIZABLE);
    if (!sdl_window) return open_failed("SDL_CreateWindow");
    // No vertical sync: the pacing below keeps the machine's own frame rate.
    sdl_renderer = SDL_CreateRenderer(sdl_window, -1, SDL_RENDERER_ACCELERATED);
    if (!sdl_renderer) return open_failed("SDL_CreateRenderer");
    sdl_texture = SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    screen_width, screen_height);
    if (!sdl_texture) return open_failed("SDL_CreateTexture");
    // The clock starts here so that the time spent creating the window does not count as lateness.
    next_frame_time = SDL_GetPerformanceCounter();
    open_audio();
    // Controllers already connected arrive as added events at the first frame.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "warning: no gamepads: %s\n", SDL_GetError());
    return 0;
}

// The loss is tested first because polling would use the dead connection. On false, `input` is
// left unwritten and nothing is drawn or paced.
bool sdl_frame(const uint32_t* pixels, input_state* input) {
    if (sdl_display_lost() || !poll_events()) return false;
    read_input(input);
    if (pixels) draw(pixels);
    pace();
    return true;
}

void sdl_queue_audio(const stereo_frame* samples, uint64_t count) {
    if (audio_device == 0) return;
    // The plan depends on the bytes still waiting. An empty queue gets 6,660 bytes of silence
    // before the batch, which delays the sound slightly but covers a late frame.
    const sdl_audio_plan plan = sdl_plan_audio(SDL_GetQueuedAudioSize(audio_device));
    if (plan.drop) return;
    if (plan.silence_bytes) SDL_QueueAudio(audio_device, silence_buffer, plan.silence_bytes);
    SDL_QueueAudio(audio_device, samples, static_cast<uint32_t>(count * bytes_per_audio_frame));
    // Needed to start the device, which opens paused; on later batches it changes nothing.
    SDL_PauseAudioDevice(audio_device, 0);
}

// Handles are cleared after release, so a repeated call does not free them twice. Gamepads and
// audio are closed before the display test because they do not depend on the display connection.
void sdl_shutdown() {
    for (SDL_GameController*& pad : gamepads) {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (audio_device != 0) SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    // What remains lives on the lost connection; the process ends next.
    if (sdl_display_lost()) return;
    // The texture goes before its renderer, because destroying a renderer also frees its textures
    // and would leave this pointer dangling.
    if (sdl_texture) SDL_DestroyTexture(sdl_texture);
    if (sdl_renderer) SDL_DestroyRenderer(sdl_renderer);
    if (sdl_window) SDL_DestroyWindow(sdl_window);
    sdl_texture = nullptr;
    sdl_renderer = nullptr;
    sdl_window = nullptr;
    SDL_Quit();
}
