// Sprite rows with the plain loop, and the hand-over to the row path in use.
#include "machine/video/sprite_rows.h"

#include "machine/video/line_renderer.h"
#include "machine/video/row_path.h"

void draw_sprite_row_scalar(const sprite_draw& draw, uint32_t* pixels) {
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

void draw_sprite_rows_scalar(const sprite_draw* draws, int count, uint32_t* pixels) {
    for (int n = 0; n < count; ++n) draw_sprite_row_scalar(draws[n], pixels);
}

void draw_sprite_rows(const sprite_draw* draws, int count, uint32_t* pixels) {
    switch (row_path_in_use()) {
    case row_path::scalar: draw_sprite_rows_scalar(draws, count, pixels); return;
    case row_path::avx2: draw_sprite_rows_avx2(draws, count, pixels); return;
    case row_path::avx512: draw_sprite_rows_avx512(draws, count, pixels); return;
    }
}
