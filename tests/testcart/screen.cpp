/*
 * Converts palette words to 24-bit colours and looks for such colours in a screenshot's pixels.
 * Both searches compare for exact equality, so a colour that is off by one step in one channel
 * counts as absent. Nothing is kept between calls.
 */
#include "tests/testcart/screen.h"

#include <climits>

#include "testcart/tools/font.h"

namespace testcart {

uint32_t rgb_of(uint16_t w) {
    const int dark_low = (w & 0x8000) ? 0 : 1;
    auto channel = [&](int upper4, int bit) {
        // The channel's four bits lead, then its own low bit, then the shared dark bit: 0x7FFF
        // gives 63 and so 255, while 0x0000 gives 1 and so 4.
        const int six = upper4 << 2 | ((w >> bit) & 1) << 1 | dark_low;
        return static_cast<uint32_t>(six * 255 / 63);
    };
    return channel(w >> 8 & 0xF, 14) << 16 | channel(w >> 4 & 0xF, 13) << 8 | channel(w & 0xF, 12);
}

uint32_t palette_rgb(int palette, int index, int bank) {
    if (bank == 1 && palette == gauge_palette_bank1.number) return rgb_of(gauge_palette_bank1.colours[index]);
    for (const auto& block : palettes)
        if (block.number == palette) return rgb_of(block.colours[index]);
    // An unlisted palette gives 0x040404, not black, because word 0 has its dark bit clear.
    return rgb_of(0);
}

std::string read_text(const rgb_image& image, int col, int row, int count, uint32_t ink, fix_style style) {
    const int ink_index = style == fix_style::cartridge ? 1 : 3;
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int x0 = (col + i) * 8, y0 = row * 8 - 16;
        uint64_t seen = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (image.at(x0 + x, y0 + y) == ink) seen |= uint64_t{1} << (y * 8 + x);
        char found = '?';
        for (int c = 0x20; c < 0x7F && found == '?'; ++c) {
            if (c >= 'a' && c <= 'z') continue;
            if (!glyph_rows(static_cast<char>(c))) continue;
            const auto px = fix_tile(style, c);
            uint64_t mask = 0;
            for (int p = 0; p < 64; ++p)
                if (px[p] == ink_index) mask |= uint64_t{1} << p;
            if (mask == seen) found = static_cast<char>(c);
        }
        text += found;
    }
    return text;
}

point find_colour(const rgb_image& image, uint32_t colour) {
    point corner{INT_MAX, INT_MAX};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == colour) {
                // The minima are independent: pixels (5, 2) and (3, 7) give (3, 2), which may
                // itself have another colour.
                corner.x = std::min(corner.x, x);
                corner.y = std::min(corner.y, y);
            }
    if (corner.x == INT_MAX) return {-1, -1};
    return corner;
}

} // namespace testcart
