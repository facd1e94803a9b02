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

// A sprite that covers the line, with its chain state.
struct sprite_cover {
    uint16_t sprite;
    uint16_t x;
    uint16_t d; // line - top, modulo 512
    uint8_t height;
    uint8_t vs;
};

// What one line draws of a sprite, found by the column walk.
struct sprite_draw {
    const uint8_t* source;  // the 16 decoded pixels of the tile row
    const uint32_t* colors; // the sprite's 16 colours
    const uint8_t* order;   // source index of each drawn pixel
    uint32_t x;
    uint32_t width; // hs + 1
};

// The tile-number bits that auto-animation keeps, by attribute bits 2-3:
// bit 3 replaces the low 3 bits, bit 2 alone the low 2.
constexpr uint32_t anim_keep[4] = {~0u, ~3u, ~7u, ~7u};

// The first 96 sprites that cover the line, in sprite order, with their
// chain state. Selects instead of branches, since which sprites cover a line
// is too irregular to predict.
int sprite_find_covering(int line, sprite_cover* covers) {
    uint32_t x = 0, top = 0, height = 0, vs = 0, prev_hs = 0;
    int count = 0;
    for (int j = 0; j < sprite_count; ++j) {
        uint32_t s = shrink_words[j];
        uint32_t v = vertical_words[j];
        bool chained = v & 0x40;
        // A chained sprite continues right of the previous one with the
        // head's column (top, height, vs).
        x = chained ? (x + prev_hs + 1) & 0x1FF : horizontal_words[j] >> 7u;
        top = chained ? top : (512 - (v >> 7)) & 0x1FF;
        height = chained ? height : v & 0x3F;
        vs = chained ? vs : s & 0xFF;
        prev_hs = (s >> 8) & 0xF;
        // The sprite covers min(height, 32) x 16 lines from top, wrapping at
        // 512 (none for height 0): it covers the line exactly when the
        // distance is below that.
        uint32_t d = (static_cast<uint32_t>(line) - top) & 0x1FF;
        covers[count] = {static_cast<uint16_t>(j), static_cast<uint16_t>(x), static_cast<uint16_t>(d),
                         static_cast<uint8_t>(height), static_cast<uint8_t>(vs)};
        count += d < std::min(height, 32u) * 16;
        // Sprites after the 96th covering one are not examined.
        if (count == sprites_per_line) break;
    }
    return count;
}

// The column walk: which tile and row of the column the line shows, and how
// to draw it. Returns false when the tile number has no decoded tile.
bool sprite_find_row(const sprite_cover& cover, const uint32_t* colors, sprite_draw& out) {
    uint32_t vs = cover.vs;
    // The lower half of a 32-tile column is the upper half mirrored.
    uint32_t lower = (cover.d >> 8) & 1;
    uint32_t u = (cover.d & 0xFF) ^ (lower * 0xFF);
    if (cover.height > 32) {
        // Looping column: repeats every 2 x vs + 2 lines, its second half mirrored.
        u %= 2 * vs + 2;
        if (u > vs) {
            u = 2 * vs + 1 - u;
            lower ^= 1;
        }
    }
    uint32_t z = zoom_table[vs * 256 + u];
    uint32_t tile_index = (z >> 4) ^ (lower * 0x1F);
    uint32_t tile_row = (z & 0xF) ^ (lower * 0xF);
    const uint16_t* map = vram + cover.sprite * 64 + tile_index * 2;
    uint32_t attributes = map[1];
    uint32_t number = map[0] | (attributes & 0xF0) << 12;
    uint32_t keep = anim_keep[(attributes >> 2) & 3];
    number = ((number & keep) | (anim_counter & ~keep)) & sprite_tile_mask;
    // A mask wider than the tile set must not read past the decoded tiles.
    if (number >= sprite_tile_count) return false;
    // The vertical flip turns the rows of this tile only.
    tile_row ^= ((attributes >> 1) & 1) * 0xF;
    out.source = sprite_pixels + static_cast<uint64_t>(number) * 256 + tile_row * 16;
    out.colors = colors + (attributes >> 8) * 16;
    uint32_t hs = (shrink_words[cover.sprite] >> 8) & 0xF;
    out.order = shrink_source_table[hs].index[attributes & 1];
    out.x = cover.x;
    out.width = hs + 1;
    return true;
}

// The draws of the line in sprite order: covering sprites that are neither
// parked nor showing an undecoded tile.
int sprite_collect(int line, sprite_draw* draws) {
    const uint32_t* colors = palette_bgra[palette_bank];
    sprite_cover covers[sprites_per_line];
    int covering = sprite_find_covering(line, covers);
    int count = 0;
    for (int n = 0; n < covering; ++n) {
        // Parked sprites count toward the limit but draw nothing.
        if (covers[n].x >= 320 && covers[n].x <= 496) continue;
        if (!sprite_find_row(covers[n], colors, draws[count])) continue;
        // The rows come from anywhere in a large tile set: asking for all of
        // them before drawing lets the cache misses overlap.
        __builtin_prefetch(draws[count].source);
        ++count;
    }
    return count;
}

void sprite_draw_row(const sprite_draw& draw, uint32_t* pixels) {
    // Copies, so that the stores to the row cannot alias them.
    const uint8_t* source = draw.source;
    const uint8_t* order = draw.order;
    const uint32_t* colors = draw.colors;
    uint32_t width = draw.width;
    if (draw.x + width <= screen_width) {
        uint32_t* out = pixels + draw.x;
        for (uint32_t n = 0; n < width; ++n) {
            uint32_t c = source[order[n]];
            uint32_t color = colors[c];
            uint32_t under = out[n];
            // A select rather than a branch: transparency in tile data is
            // too irregular for branch prediction.
            out[n] = c ? color : under;
        }
        return;
    }
    // Crosses the right edge or starts left of the screen (x 497-511) and wraps at 512.
    uint32_t px = draw.x;
    for (uint32_t n = 0; n < width; ++n) {
        uint32_t c = source[order[n]];
        if (c && px < screen_width) pixels[px] = colors[c];
        px = (px + 1) & 0x1FF;
    }
}

} // namespace

void render_sprite_line(int line, uint32_t* pixels) {
    sprite_draw draws[sprites_per_line];
    int count = sprite_collect(line, draws);
    // Later sprites overwrite earlier ones.
    for (int n = 0; n < count; ++n) sprite_draw_row(draws[n], pixels);
}
