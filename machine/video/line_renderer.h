// Draws one visible line: backdrop, sprites, fix layer.
#pragma once

#include <cstdint>

constexpr int screen_width = 320;
constexpr int screen_height = 224;

void render_line(int row, uint32_t* pixels);
void render_sprite_line(int line, uint32_t* pixels);
void render_fix_line(int line, uint32_t* pixels);
