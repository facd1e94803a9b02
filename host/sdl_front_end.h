// The window of an interactive run: picture, keyboard and game controllers,
// the audio queue and the frame pacing. Only the host outputs call it, and
// only in a run with a window.
#pragma once

#include <cstdint>

#include "machine/input_state.h"
#include "sound/sound_side.h"

// 0, or -1 after printing an "error: " line.
int sdl_open(const char* title, int32_t scale, int32_t fullscreen);
// Null pixels: poll, read input and pace without drawing. False when the user quits.
bool sdl_frame(const uint32_t* pixels, input_state* input);
void sdl_queue_audio(const stereo_frame* samples, uint64_t count);
void sdl_shutdown();
