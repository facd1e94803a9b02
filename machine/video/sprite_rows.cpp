// The plain row loop and the choice of path, made once at start-up.
#include "machine/video/sprite_rows.h"

#include "machine/video/line_renderer.h"

namespace {

sprite_row_path fastest_path() {
    if (sprite_row_path_available(sprite_row_path::avx512)) return sprite_row_path::avx512;
    if (sprite_row_path_available(sprite_row_path::avx2)) return sprite_row_path::avx2;
    return sprite_row_path::scalar;
}

sprite_row_path path_in_use = fastest_path();

} // namespace

bool sprite_row_path_available(sprite_row_path path) {
    // Before main the library's own start-up may not have run yet.
    __builtin_cpu_init();
    switch (path) {
    case sprite_row_path::scalar: return true;
    case sprite_row_path::avx2: return __builtin_cpu_supports("avx2");
    case sprite_row_path::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
    }
    return false;
}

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
    switch (path_in_use) {
    case sprite_row_path::scalar: draw_sprite_rows_scalar(draws, count, pixels); return;
    case sprite_row_path::avx2: draw_sprite_rows_avx2(draws, count, pixels); return;
    case sprite_row_path::avx512: draw_sprite_rows_avx512(draws, count, pixels); return;
    }
}

sprite_row_path sprite_row_path_in_use() { return path_in_use; }

bool use_sprite_row_path(sprite_row_path path) {
    if (!sprite_row_path_available(path)) return false;
    path_in_use = path;
    return true;
}

const char* sprite_row_path_name(sprite_row_path path) {
    switch (path) {
    case sprite_row_path::scalar: return "scalar";
    case sprite_row_path::avx2: return "avx2";
    case sprite_row_path::avx512: return "avx512";
    }
    return "?";
}
