// When a window run has no display to show on: SDL's fallback drivers that
// draw nowhere are refused unless the user named a driver.
#include <gtest/gtest.h>

#include "host/sdl_front_end_display.h"

namespace {

TEST(sdl_display, a_driver_that_shows_nothing_counts_only_when_nobody_chose_it) {
    struct display_case {
        const char* chosen;
        const char* current;
        bool no_display;
    };
    const display_case cases[] = {
        {nullptr, "offscreen", true}, // no DISPLAY nor WAYLAND_DISPLAY: SDL's quiet fallback
        {nullptr, "dummy", true},
        {"", "offscreen", true}, // an empty SDL_VIDEODRIVER names no driver
        {"", "dummy", true},
        {nullptr, "x11", false},
        {nullptr, "wayland", false},
        {"offscreen", "offscreen", false}, // asked for: a run that shows nothing on purpose
        {"dummy", "dummy", false},
        {"x11,offscreen", "offscreen", false}, // a list is a choice too
        {nullptr, nullptr, false},             // no driver at all is SDL_Init's failure, not this one
    };
    for (const display_case& c : cases) {
        EXPECT_EQ(sdl_no_display(c.chosen, c.current), c.no_display)
            << (c.chosen ? c.chosen : "(unset)") << " / " << (c.current ? c.current : "(none)");
    }
}

} // namespace
