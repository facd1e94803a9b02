// The sprite part of a line: the sprites near the line examined in order,
// the 96-per-line limit, vertical shrink through the zoom table and
// horizontal shrink through fixed pixel masks.
#include <array>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/sprite_controls.h"
#include "machine/video/sprite_rows.h"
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

// The source pixels that a shrink value draws, left to right on screen,
// for the plain and the horizontally flipped tile: the masks turned into
// index lists once, so that drawing never tests a skipped position. The
// entries past the drawn ones are 0x80, which a byte shuffle reads as 0, so
// a whole list can order a tile row.
struct shrink_sources {
    uint8_t index[2][16]; // [flip][drawn pixel]
};

std::array<shrink_sources, 16> make_shrink_sources() {
    std::array<shrink_sources, 16> table{};
    for (int hs = 0; hs < 16; ++hs) {
        for (auto& list : table[hs].index)
            for (uint8_t& entry : list) entry = 0x80;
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

// The tile-number bits that auto-animation keeps, by attribute bits 2-3:
// bit 3 replaces the low 3 bits, bit 2 alone the low 2.
constexpr uint32_t anim_keep[4] = {~0u, ~3u, ~7u, ~7u};

// What the column walk reads besides the sprite, the same for the whole line.
struct sprite_sources {
    const uint8_t* pixels;
    const uint32_t* colors; // the bank's 4,096 colours
    uint64_t tile_count;
    // By attribute bits 2-3: the tile-number bits kept, and the animation
    // counter's bits put in place of the others, both within the tile mask.
    uint32_t keep[4];
    uint32_t fill[4];
};

// The column walk: which tile and row of the column the line shows (d lines
// below the sprite's top, modulo 512), and how to draw it. Returns false when
// the tile number has no decoded tile.
bool sprite_find_row(const sprite_control& control, uint32_t d, const sprite_sources& from,
                     sprite_draw& out) {
    uint32_t vs = control.vs;
    // The lower half of a 32-tile column is the upper half mirrored.
    uint32_t lower = d >> 8;
    uint32_t u = (d ^ (0 - lower)) & 0xFF;
    if (control.height > 32) [[unlikely]] {
        // Looping column: repeats every 2 x vs + 2 lines, its second half mirrored.
        u %= 2 * vs + 2;
        if (u > vs) {
            u = 2 * vs + 1 - u;
            lower ^= 1;
        }
    }
    uint32_t z = zoom_table[control.zoom + u];
    uint32_t mirror = 0 - lower;
    uint32_t tile_index = ((z >> 4) ^ mirror) & 0x1F;
    const uint16_t* map = vram + control.map + tile_index * 2;
    uint32_t attributes = map[1];
    uint32_t number = map[0] | (attributes & 0xF0) << 12;
    uint32_t anim = (attributes >> 2) & 3;
    number = (number & from.keep[anim]) | from.fill[anim];
    // A mask wider than the tile set must not read past the decoded tiles.
    if (number >= from.tile_count) return false;
    // The vertical flip turns the rows of this tile only.
    uint32_t tile_row = (z ^ mirror ^ (0 - ((attributes >> 1) & 1))) & 0xF;
    out.source = from.pixels + static_cast<uint64_t>(number) * 256 + tile_row * 16;
    out.colors = from.colors + (attributes >> 8) * 16;
    out.order = shrink_source_table[control.hs].index[attributes & 1];
    out.x = control.x;
    out.width = control.hs + 1u;
    return true;
}

// The draws of the line in sprite order: covering sprites that are neither
// parked nor showing an undecoded tile.
int sprite_collect(int line, sprite_draw* draws) {
    sprite_sources from = {sprite_pixels, palette_bgra[palette_bank], sprite_tile_count, {}, {}};
    for (int n = 0; n < 4; ++n) {
        from.keep[n] = anim_keep[n] & sprite_tile_mask;
        from.fill[n] = anim_counter & ~anim_keep[n] & sprite_tile_mask;
    }
    sprite_candidates near = sprite_candidates_for_line(line);
    int covering = 0;
    int count = 0;
    for (int n = 0; n < near.count; ++n) {
        const sprite_control& control = *near.controls[n];
        // The sprite covers the line when the line lies less than `lines`
        // below its top, wrapping at 512.
        uint32_t d = (static_cast<uint32_t>(line) - control.top) & 0x1FF;
        if (d >= control.lines) continue;
        // The 97th covering sprite ends the line: neither it nor any later
        // one is examined.
        if (++covering > sprites_per_line) break;
        // Parked sprites count toward the limit but draw nothing.
        if (control.parked) continue;
        if (!sprite_find_row(control, d, from, draws[count])) continue;
        // The rows come from anywhere in a large tile set: asking for all of
        // them before drawing lets the cache misses overlap.
        __builtin_prefetch(draws[count].source);
        ++count;
    }
    return count;
}

} // namespace

void render_sprite_line(int line, uint32_t* pixels) {
    sprite_draw draws[sprites_per_line];
    int count = sprite_collect(line, draws);
    draw_sprite_rows(draws, count, pixels);
}
