// The fix layer's source for a line, and its rows with the plain loop.
#include "machine/video/fix_layer.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/row_path.h"
#include "machine/video/tiles.h"

namespace {

constexpr uint64_t system_fix_tiles = 4096;

// Colour indices are 0-15: adding 0x7F to a byte sets its top bit exactly
// when the index is not 0, without a carry into the next byte.
bool fix_row_opaque(uint64_t row) {
    constexpr uint64_t top_bits = 0x8080808080808080;
    return ((row + 0x7F7F7F7F7F7F7F7F) & top_bits) == top_bits;
}

// A select rather than a branch, as for sprites: which pixels of a row with
// transparent pixels are set is too irregular to predict.
inline void fix_pixel(uint32_t p, const uint32_t* colors, uint32_t* out) {
    uint32_t color = colors[p];
    uint32_t under = *out;
    *out = p ? color : under;
}

// The eight pixels of a tile row, unrolled.
template <bool opaque> void fix_draw_row(const uint8_t* source, const uint32_t* colors, uint32_t* out) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
        if constexpr (opaque) {
            ((out[k] = colors[source[k]]), ...);
        } else {
            (fix_pixel(source[k], colors, out + k), ...);
        }
    }
    (std::make_index_sequence<8>{});
}

// A separate copy for the bank bits, so that the usual unbanked line tests
// nothing for them.
template <bool banked> void fix_draw_line(int line, const fix_source& from, uint32_t* pixels) {
    for (int c = 0; c < fix_columns; ++c) {
        uint32_t palette;
        const uint8_t* source = fix_cell_row<banked>(line, c, from, palette);
        if (!source) continue;
        // The eight colour indices of the row at once: most cells of a fix
        // layer are blank or fully opaque on a given row.
        uint64_t row;
        std::memcpy(&row, source, sizeof row);
        if (row == 0) continue;
        const uint32_t* tile_colors = from.colors + palette * 16;
        uint32_t* out = pixels + c * 8;
        if (fix_row_opaque(row)) {
            fix_draw_row<true>(source, tile_colors, out);
        } else {
            fix_draw_row<false>(source, tile_colors, out);
        }
    }
}

} // namespace

void draw_fix_line_scalar(int line, const fix_source& from, uint32_t* pixels) {
    if (from.banked) {
        fix_draw_line<true>(line, from, pixels);
    } else {
        fix_draw_line<false>(line, from, pixels);
    }
}

void render_fix_line(int line, uint32_t* pixels) {
    const uint32_t* colors = palette_bgra[palette_bank];
    fix_source from;
    if (fix_from_system_rom) {
        from = {fix_pixels_system, system_fix_tiles, colors, false};
    } else {
        from = {fix_pixels_cart, fix_tile_count, colors, fix_banking && fix_bank_type == 1};
    }
    switch (row_path_in_use()) {
    case row_path::scalar: draw_fix_line_scalar(line, from, pixels); return;
    case row_path::avx2: draw_fix_line_avx2(line, from, pixels); return;
    case row_path::avx512: draw_fix_line_avx512(line, from, pixels); return;
    }
}
