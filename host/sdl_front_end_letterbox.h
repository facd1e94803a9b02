// Where the 320 x 224 picture goes on the window's output.
#pragma once

#include <SDL.h>
#include <cstdint>

// The whole output in a window; a centred 4:3 box in fullscreen.
SDL_Rect sdl_destination(int32_t fullscreen, int output_width, int output_height);
