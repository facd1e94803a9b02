#include "host/sdl_front_end.h"

#include <cstdio>

// TODO: the SDL window, input, audio queue and pacing. Until they exist a run
// without "--headless" cannot start, so the other calls never see an open window.
int sdl_open(const char*, int32_t, int32_t) {
    std::fprintf(stderr, "error: no window support in this build; use --headless\n");
    return -1;
}

bool sdl_frame(const uint32_t*, input_state*) { return false; }

void sdl_queue_audio(const stereo_frame*, uint64_t) {}

void sdl_shutdown() {}
