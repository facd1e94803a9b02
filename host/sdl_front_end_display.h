// Whether the window would be seen: without a display SDL quietly takes a
// video driver that draws nowhere, and the run would go on invisibly.
#pragma once

// True when the user chose no driver (`chosen_driver`, the SDL_VIDEODRIVER
// value, null or empty) and SDL runs one that shows nothing.
bool sdl_no_display(const char* chosen_driver, const char* current_driver);
