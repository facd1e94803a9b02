// Where the picture lands: stretched in a window, a centred 4:3 box in fullscreen.
#include <gtest/gtest.h>

#include "host/sdl_front_end_letterbox.h"

namespace {

struct box_case {
    int32_t fullscreen;
    int w, h;
    SDL_Rect expected;
};

TEST(sdl_letterbox, destination_rectangles) {
    const box_case cases[] = {
        // Fullscreen keeps 4:3: bars left and right on a wide output...
        {1, 1920, 1080, {240, 0, 1440, 1080}},
        // ...none on a 4:3 one...
        {1, 1024, 768, {0, 0, 1024, 768}},
        // ...and above and below on a tall one.
        {1, 1080, 1920, {0, 555, 1080, 810}},
        // Divisions truncate: 4 x 768 / 3 = 1024, (1366 - 1024) / 2 = 171.
        {1, 1366, 768, {171, 0, 1024, 768}},
        // 3 x 1001 / 4 = 750 (750.75), (1000 - 750) / 2 = 125.
        {1, 1001, 1000, {0, 125, 1001, 750}},
        // A failed size query gives 0 x 0: nothing to box.
        {1, 0, 0, {0, 0, 0, 0}},
        {1, 0, 480, {0, 0, 0, 480}},
        // A window is filled whatever its shape.
        {0, 960, 672, {0, 0, 960, 672}},
        {0, 1920, 1080, {0, 0, 1920, 1080}},
        {0, 200, 900, {0, 0, 200, 900}},
        {0, 0, 0, {0, 0, 0, 0}},
    };
    for (const box_case& c : cases) {
        const SDL_Rect r = sdl_destination(c.fullscreen, c.w, c.h);
        EXPECT_EQ(r.x, c.expected.x) << c.fullscreen << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.fullscreen << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.expected.w) << c.fullscreen << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.expected.h) << c.fullscreen << " " << c.w << "x" << c.h;
    }
}

} // namespace
