// The fix layer: 40 columns of 8 x 8 tiles over the sprites, from the
// system ROM or the cartridge, whose map rows may carry bank bits.
#pragma once

#include <cstdint>

#include "machine/video/video_controller.h"

constexpr int fix_columns = 40;
constexpr uint16_t* fix_map = vram + 0x7000;
constexpr uint16_t* fix_bank_words = vram + 0x7500;

// What a line of the fix layer draws from.
struct fix_source {
    const uint8_t* tiles;
    uint64_t limit; // tiles at and past it are not drawn
    const uint32_t* colors;
    bool banked;
};

// Fix bank type 1 keeps two extra tile-number bits per column, inverted, in
// the word of the map row above; six columns share a word.
inline uint32_t fix_bank_bits(int column, uint32_t map_row) {
    uint32_t b = fix_bank_words[(column / 6) * 32 + ((map_row - 1) & 0x1F)];
    uint32_t shift = 10 - 2 * (column % 6);
    return ((~(b >> shift)) & 3) << 12;
}

// The tile row that a column shows on a line, or nullptr when its tile is
// past the limit; `palette` gets the cell's palette.
template <bool banked>
inline const uint8_t* fix_cell_row(int line, int column, const fix_source& from, uint32_t& palette) {
    uint32_t map_row = static_cast<uint32_t>(line) >> 3;
    uint32_t w = fix_map[column * 32 + map_row];
    uint32_t tile = w & 0xFFF;
    if constexpr (banked) tile |= fix_bank_bits(column, map_row);
    if (tile >= from.limit) return nullptr;
    palette = w >> 12;
    return from.tiles + tile * 64 + (static_cast<uint32_t>(line) & 7) * 8;
}

// One line of the 40 columns on each row path; the wide ones only on a
// processor that has them.
void draw_fix_line_scalar(int line, const fix_source& from, uint32_t* pixels);
void draw_fix_line_avx2(int line, const fix_source& from, uint32_t* pixels);
void draw_fix_line_avx512(int line, const fix_source& from, uint32_t* pixels);
