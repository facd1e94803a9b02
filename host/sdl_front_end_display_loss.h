// A window whose X server goes away (the server ends, or the window's client
// is killed): Xlib's own handler would end the process there and then, with
// the WAV file and the video unfinished.
#pragma once

// What finishes the run's outputs once the display is lost; it runs inside
// the lost call, must not touch the display, and returns. The process then
// prints "error: the display was lost" and ends with exit code 1.
void sdl_set_display_loss_action(void (*finish)());
// Takes Xlib's I/O-error handler when SDL runs on X11, through the Xlib that
// SDL itself loaded; nothing on other drivers.
void sdl_watch_display_loss(const char* current_driver);
// True once the display was lost: nothing may reach it any more.
bool sdl_display_lost();
