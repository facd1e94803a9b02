#include "host/sdl_front_end_display.h"

#include <cstring>

bool sdl_no_display(const char* chosen_driver, const char* current_driver) {
    // A driver the user named is taken at their word, even one that shows nothing.
    if (chosen_driver && *chosen_driver) return false;
    if (!current_driver) return false;
    return std::strcmp(current_driver, "offscreen") == 0 || std::strcmp(current_driver, "dummy") == 0;
}
