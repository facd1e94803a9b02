// Draws one visible line: backdrop, sprites, fix layer.
#pragma once

#include <cstdint>

constexpr int screen_width = 320;
constexpr int screen_height = 224;

// One row per horizontal shrink value (0-15), one byte per source pixel
// (left to right): 1 = drawn, 0 = skipped. Row hs draws hs + 1 pixels.
extern const uint8_t sprite_shrink_masks[16][16];

void render_line(int row, uint32_t* pixels);
void render_sprite_line(int line, uint32_t* pixels);
void render_fix_line(int line, uint32_t* pixels);
