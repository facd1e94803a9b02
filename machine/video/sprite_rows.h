// Drawing the tile rows a line shows of its sprites: a plain loop, and one
// that draws a row 16 pixels at a time, taken when the processor has it.
#pragma once

#include <cstdint>

// One sprite's row on the line, as the column walk finds it.
struct sprite_draw {
    const uint8_t* source;  // the 16 decoded pixels of the tile row
    const uint32_t* colors; // the sprite's 16 colours
    // Source index of each drawn pixel; the 16 - width entries after the
    // drawn ones are 0x80, which reads as no pixel.
    const uint8_t* order;
    uint32_t x;
    uint32_t width; // hs + 1
};

enum class sprite_row_path { scalar, avx2, avx512 };
constexpr sprite_row_path sprite_row_paths[] = {sprite_row_path::scalar, sprite_row_path::avx2,
                                                sprite_row_path::avx512};

// Draws the rows in order, later ones over earlier ones, through the path
// in use: the fastest the processor has unless another was asked for.
void draw_sprite_rows(const sprite_draw* draws, int count, uint32_t* pixels);

sprite_row_path sprite_row_path_in_use();
bool sprite_row_path_available(sprite_row_path path);
// False, changing nothing, when the processor lacks the path.
bool use_sprite_row_path(sprite_row_path path);
const char* sprite_row_path_name(sprite_row_path path);

void draw_sprite_rows_scalar(const sprite_draw* draws, int count, uint32_t* pixels);
// Only on a processor with AVX2.
void draw_sprite_rows_avx2(const sprite_draw* draws, int count, uint32_t* pixels);
// Only on a processor with AVX-512 F, BW and VL.
void draw_sprite_rows_avx512(const sprite_draw* draws, int count, uint32_t* pixels);
// A single row with the plain loop, for the rows the wide path leaves.
void draw_sprite_row_scalar(const sprite_draw& draw, uint32_t* pixels);
