// What the test cartridge's screen should show, and reading it back from a
// screenshot: colours of palette words, text on the fix layer, sprites.
#pragma once

#include <cstdint>
#include <string>

#include "testcart/tools/fix_art.h"
#include "testcart/tools/scene_layout.h"
#include "tests/testcart/png_image.h"

namespace testcart {

// 0xRRGGBB of a palette word: 6 bits a channel, the dark bit clearing the lowest.
uint32_t rgb_of(uint16_t word);

// The colour of sprite palette entry, bank 0 (or bank 1 where it differs).
uint32_t palette_rgb(int palette, int index, int bank = 0);

// The text in count fix-layer cells from (col, row), each cell matched by the
// pixels that show ink in the given colour against the font's glyphs; '?' for
// a cell that matches no glyph.
std::string read_text(const rgb_image& image, int col, int row, int count, uint32_t ink, fix_style style);

inline std::string read_value(const rgb_image& image, text_field f, int count) {
    return read_text(image, f.col, f.row, count, rgb_of(white), fix_style::cartridge);
}

// A position in the frame: x in pixels, y in rows (row 0 is video line 16).
struct point {
    int x;
    int y;
};

// The bounding box's top-left corner of the pixels in colour, or (-1, -1).
point find_colour(const rgb_image& image, uint32_t colour);

} // namespace testcart
