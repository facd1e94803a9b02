#include "host/sdl_front_end_display_loss.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Xlib's handler type, without Xlib's header: the display is passed as a pointer.
using x_io_error_handler = int (*)(void* display);
using x_set_io_error_handler = x_io_error_handler (*)(x_io_error_handler);

void (*display_lost_action)();
bool display_lost;

int on_x_io_error(void*) {
    display_lost = true;
    if (display_lost_action) display_lost_action();
    // Xlib would end the process when the handler returns; so do we, told.
    std::fprintf(stderr, "error: the display was lost\n");
    std::fflush(nullptr);
    _exit(1);
}

} // namespace

void sdl_set_display_loss_action(void (*finish)()) { display_lost_action = finish; }

void sdl_watch_display_loss(const char* current_driver) {
    if (!current_driver || std::strcmp(current_driver, "x11") != 0) return;
    // Already loaded by SDL; this only takes another reference, kept for the run.
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib) return;
    auto set_handler = reinterpret_cast<x_set_io_error_handler>(SDL_LoadFunction(xlib, "XSetIOErrorHandler"));
    if (set_handler) set_handler(on_x_io_error);
}

bool sdl_display_lost() { return display_lost; }
