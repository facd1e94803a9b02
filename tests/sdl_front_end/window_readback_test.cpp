// What reaches the window, read back from the X server and compared pixel by
// pixel with the frame scaled into its place: windowed at whole-number scales,
// and in a 4:3 box between black bars in fullscreen, on screens wider and
// narrower than 4:3; and one buffer redrawn in place from frame to frame, as
// the runtime hands it over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "machine/video/line_renderer.h"
#include "window_fixture.h"
#include "x_window.h"

namespace {

// Every pixel its own colour, each channel on a pattern of its own: red is the
// row, green the column's low byte, blue the column's high bit. A swapped
// channel, a wrong pitch, a flip or a shift all change what is seen, and no
// pixel is black, so the bars stand apart.
uint32_t frame_pixel(int x, int y) {
    return 0xFF000000u | uint32_t(y) << 16 | uint32_t(x & 0xFF) << 8 | (x >> 8 ? 0xB5u : 0x35u);
}

constexpr size_t frame_pixels = size_t{screen_width} * screen_height;

std::vector<uint32_t> make_picture() {
    std::vector<uint32_t> picture(frame_pixels);
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) picture[y * screen_width + x] = frame_pixel(x, y);
    return picture;
}

const std::vector<uint32_t> picture = make_picture();
// Shown the frame before, so a window that keeps an earlier frame fails too.
const std::vector<uint32_t> earlier_picture(frame_pixels, 0xFF808080);

// The picture with every channel inverted: differs from it at every pixel, and
// still nowhere black.
std::vector<uint32_t> make_inverted_picture() {
    std::vector<uint32_t> inverted = make_picture();
    for (uint32_t& pixel : inverted) pixel = ~pixel | 0xFF000000u;
    return inverted;
}

const std::vector<uint32_t> inverted_picture = make_inverted_picture();

// The frame rows (or columns) that a renderer sampling at pixel centres may
// show at offset `at` of a picture `box` pixels long: one, or the two on either
// side of a boundary that a pixel centre meets within rounding, which happens
// only at scales that are not whole numbers.
std::pair<int, int> source_span(int at, int box, int size) {
    const double centre = (at + 0.5) * size / box;
    const double rounding = 1e-3;
    const auto source = [size](double v) { return std::clamp(static_cast<int>(std::floor(v)), 0, size - 1); };
    return {source(centre - rounding), source(centre + rounding)};
}

std::string hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// The pixels of `shown` that are neither `expected` scaled into `box` nor black
// around it; the first few are described in `first`.
int mismatches(const x_window_picture& shown, SDL_Rect box, const std::vector<uint32_t>& expected_picture,
               std::string* first) {
    int count = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t seen = shown.pixels[size_t(y) * shown.width + x];
            const bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
            uint32_t expected = 0;
            bool matches = seen == expected;
            if (inside) {
                const auto [left, right] = source_span(x - box.x, box.w, screen_width);
                const auto [top, bottom] = source_span(y - box.y, box.h, screen_height);
                expected = expected_picture[top * screen_width + left] & 0xFFFFFF;
                matches = false;
                for (const int row : {top, bottom})
                    for (const int column : {left, right})
                        matches =
                            matches || seen == (expected_picture[row * screen_width + column] & 0xFFFFFF);
            }
            if (matches) continue;
            if (++count <= 8)
                *first += "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + hex(seen) +
                          ", not " + hex(expected) + "\n";
        }
    }
    return count;
}

class sdl_window_readback : public sdl_window {
  protected:
    // Two frames, this test's picture the later one, then what the window shows.
    void show_and_read(x_window_picture* shown) {
        SDL_Window* window = open_window();
        ASSERT_NE(window, nullptr);
        input_state input{};
        ASSERT_TRUE(frame(earlier_picture.data(), &input));
        ASSERT_TRUE(frame(picture.data(), &input));
        ASSERT_TRUE(x_read_window(window, shown));
    }

    struct screen_case {
        int width;
        int height;
        SDL_Rect picture;
    };

    void check_fullscreen(const screen_case& screen) {
        xvfb_display server(screen.width, screen.height);
        if (!server.started()) GTEST_SKIP() << server.problem();
        x_fullscreen_manager manager(server.name());
        ASSERT_TRUE(manager.listening());
        // SDL talks to this server until it is shut down, before the server goes.
        struct shut_down_first {
            sdl_window_readback* test;
            ~shut_down_first() {
                if (test->opened) test->shutdown();
            }
        } guard{this};
        setenv("DISPLAY", server.name().c_str(), 1);
        ASSERT_EQ(open(1, 1), 0);
        ASSERT_EQ(manager.grant_requests(), 1) << "the window asks for fullscreen once";
        x_window_picture shown;
        show_and_read(&shown);
        ASSERT_EQ(shown.width, screen.width);
        ASSERT_EQ(shown.height, screen.height);
        std::string first;
        EXPECT_EQ(mismatches(shown, screen.picture, picture, &first), 0) << first;
    }
};

TEST_F(sdl_window_readback, a_window_shows_the_frame_scaled_to_the_whole_window) {
    for (const int scale : {1, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ASSERT_EQ(open(scale, 0), 0);
        x_window_picture shown;
        show_and_read(&shown);
        ASSERT_EQ(shown.width, scale * screen_width);
        ASSERT_EQ(shown.height, scale * screen_height);
        std::string first;
        EXPECT_EQ(mismatches(shown, {0, 0, shown.width, shown.height}, picture, &first), 0) << first;
        shutdown();
    }
}

// The runtime hands the window one framebuffer, redrawn in place between
// frames: each frame must show what the buffer holds at that call, not what
// it held when its address was first seen.
TEST_F(sdl_window_readback, one_buffer_redrawn_between_frames_shows_each_frame) {
    ASSERT_EQ(open(1, 0), 0);
    SDL_Window* window = open_window();
    ASSERT_NE(window, nullptr);
    std::vector<uint32_t> framebuffer(frame_pixels);
    input_state input{};
    ASSERT_TRUE(frame(nullptr, &input)) << "the first frame of a run has no picture";
    const std::vector<uint32_t>* const contents[] = {&picture, &inverted_picture, &earlier_picture, &picture};
    for (size_t i = 0; i < std::size(contents); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        std::copy(contents[i]->begin(), contents[i]->end(), framebuffer.begin());
        ASSERT_TRUE(frame(framebuffer.data(), &input));
        x_window_picture shown;
        ASSERT_TRUE(x_read_window(window, &shown));
        std::string first;
        EXPECT_EQ(mismatches(shown, {0, 0, shown.width, shown.height}, *contents[i], &first), 0) << first;
    }
}

TEST_F(sdl_window_readback, fullscreen_shows_the_frame_in_a_centred_4_by_3_box_between_black_bars) {
    const screen_case screens[] = {
        {1920, 1080, {240, 0, 1440, 1080}}, // wider than 4:3: bars left and right
        {1280, 1024, {0, 32, 1280, 960}},   // narrower: bars above and below
    };
    for (const screen_case& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        check_fullscreen(screen);
    }
}

} // namespace
