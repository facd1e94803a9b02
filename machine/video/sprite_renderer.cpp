// The sprite part of a line: 381 sprites examined in order, chains, the
// 96-per-line limit, vertical shrink through the zoom table and horizontal
// shrink through fixed pixel masks.
#include <algorithm>
#include <array>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"

// Each row adds one pixel to the row above, in the order
// 8, 4, 12, 2, 14, 6, 10, 0, 9, 3, 15, 7, 13, 1, 11, 5.
const uint8_t sprite_shrink_masks[16][16] = {
    // pixel 0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, // hs 0
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, // hs 1
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, // hs 2
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, // hs 3
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}, // hs 4
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0}, // hs 5
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, // hs 6
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, // hs 7
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0}, // hs 8
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0}, // hs 9
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1}, // hs 10
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1}, // hs 11
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}, // hs 12
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}, // hs 13
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // hs 14
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // hs 15
};

namespace {

constexpr int sprite_count = 381;
constexpr int sprites_per_line = 96;
constexpr uint16_t* shrink_words = vram + 0x8000;
constexpr uint16_t* vertical_words = vram + 0x8200;
constexpr uint16_t* horizontal_words = vram + 0x8400;

// The source pixels that a shrink value draws, left to right on screen,
// for the plain and the horizontally flipped tile: the masks turned into
// index lists once, so that drawing never tests a skipped position.
struct shrink_sources {
    uint8_t index[2][16]; // [flip][drawn pixel]
};

std::array<shrink_sources, 16> make_shrink_sources() {
    std::array<shrink_sources, 16> table{};
    for (int hs = 0; hs < 16; ++hs) {
        int n = 0;
        for (int k = 0; k < 16; ++k) {
            if (!sprite_shrink_masks[hs][k]) continue;
            table[hs].index[0][n] = static_cast<uint8_t>(k);
            table[hs].index[1][n] = static_cast<uint8_t>(15 - k);
            ++n;
        }
    }
    return table;
}

const std::array<shrink_sources, 16> shrink_source_table = make_shrink_sources();

// The part of a sprite that one line shows, after the column walk.
struct sprite_row {
    const uint8_t* source;  // the 16 decoded pixels of the tile row
    const uint32_t* colors; // the sprite's 16 colours
    const uint8_t* order;   // source index of each drawn pixel
};

// Steps 8-15 of the column walk: which tile and row of the column the line
// shows. Returns false when the tile number has no decoded tile.
bool sprite_find_row(int sprite, uint32_t d, uint32_t height, uint32_t vs, const uint32_t* colors,
                     uint32_t hs, sprite_row& out) {
    bool lower = d & 0x100;
    uint32_t u = d & 0xFF;
    // The lower half of a 32-tile column is the upper half mirrored.
    if (lower) u = 255 - u;
    if (height > 32) {
        // Looping column: repeats every 2 x vs + 2 lines, its second half mirrored.
        u %= 2 * vs + 2;
        if (u > vs) {
            u = 2 * vs + 1 - u;
            lower = !lower;
        }
    }
    uint32_t z = zoom_table[vs * 256 + u];
    uint32_t tile_index = z >> 4;
    uint32_t tile_row = z & 0xF;
    if (lower) {
        tile_index ^= 0x1F;
        tile_row ^= 0xF;
    }
    const uint16_t* map = vram + sprite * 64 + tile_index * 2;
    uint32_t attributes = map[1];
    uint32_t number = map[0] | (attributes & 0xF0) << 12;
    if (attributes & 8) {
        number = (number & ~7u) | (anim_counter & 7);
    } else if (attributes & 4) {
        number = (number & ~3u) | (anim_counter & 3);
    }
    number &= sprite_tile_mask;
    // A mask wider than the tile set must not read past the decoded tiles.
    if (number >= sprite_tile_count) return false;
    if (attributes & 2) tile_row ^= 0xF;
    out.source = sprite_pixels + static_cast<uint64_t>(number) * 256 + tile_row * 16;
    out.colors = colors + (attributes >> 8) * 16;
    out.order = shrink_source_table[hs].index[attributes & 1];
    return true;
}

void sprite_draw_row(const sprite_row& row, uint32_t x, uint32_t hs, uint32_t* pixels) {
    uint32_t width = hs + 1;
    if (x + width <= screen_width) {
        uint32_t* out = pixels + x;
        for (uint32_t n = 0; n < width; ++n) {
            uint8_t c = row.source[row.order[n]];
            if (c) out[n] = row.colors[c];
        }
        return;
    }
    // Crosses the right edge or starts left of the screen (x 497-511) and wraps at 512.
    uint32_t px = x;
    for (uint32_t n = 0; n < width; ++n) {
        uint8_t c = row.source[row.order[n]];
        if (c && px < screen_width) pixels[px] = row.colors[c];
        px = (px + 1) & 0x1FF;
    }
}

} // namespace

void render_sprite_line(int line, uint32_t* pixels) {
    const uint32_t* colors = palette_bgra[palette_bank];
    uint32_t x = 0, top = 0, height = 0, vs = 0, prev_hs = 0;
    int counted = 0;
    for (int j = 0; j < sprite_count; ++j) {
        uint32_t s = shrink_words[j];
        uint32_t v = vertical_words[j];
        uint32_t hs = (s >> 8) & 0xF;
        if (v & 0x40) {
            // Chained: continues right of the previous sprite with the head's column.
            x = (x + prev_hs + 1) & 0x1FF;
        } else {
            x = horizontal_words[j] >> 7;
            top = (512 - (v >> 7)) & 0x1FF;
            height = v & 0x3F;
            vs = s & 0xFF;
        }
        prev_hs = hs;
        if (height == 0) continue;
        // The sprite covers min(height, 32) x 16 lines from top, wrapping at
        // 512: it covers the line exactly when the distance is below that.
        uint32_t d = (static_cast<uint32_t>(line) - top) & 0x1FF;
        if (d >= std::min(height, 32u) * 16) continue;
        if (++counted > sprites_per_line) break;
        // Parked sprites count toward the limit but draw nothing.
        if (x >= 320 && x <= 496) continue;
        sprite_row row;
        if (sprite_find_row(j, d, height, vs, colors, hs, row)) sprite_draw_row(row, x, hs, pixels);
    }
}
