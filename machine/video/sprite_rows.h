// Drawing the tile rows a line shows of its sprites, on each row path.
#pragma once

#include <cstdint>

// One sprite's row on the line, as the column walk finds it.
struct sprite_draw {
    const uint8_t* source;  // the 16 decoded pixels of the tile row
    const uint32_t* colors; // the sprite's 16 colours
    // Source index of each drawn pixel; the 16 - width entries after the
    // drawn ones are 0x80, which reads as no pixel.
    const uint8_t* order;
    uint32_t x;     // 0-319, or 497-511 for a row that wraps at 512
    uint32_t width; // hs + 1
};

// Draws the rows in order, later ones over earlier ones, on the row path in use.
void draw_sprite_rows(const sprite_draw* draws, int count, uint32_t* pixels);

void draw_sprite_rows_scalar(const sprite_draw* draws, int count, uint32_t* pixels);
// Only on a processor with the path.
void draw_sprite_rows_avx2(const sprite_draw* draws, int count, uint32_t* pixels);
void draw_sprite_rows_avx512(const sprite_draw* draws, int count, uint32_t* pixels);
// A single row with the plain loop, for the rows a wide path leaves.
void draw_sprite_row_scalar(const sprite_draw& draw, uint32_t* pixels);
