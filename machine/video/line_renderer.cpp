// One visible line: the backdrop, the sprites, then the 40-column fix layer.
#include "machine/video/line_renderer.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"

namespace {

constexpr int first_visible_line = 16;
constexpr int fix_columns = 40;
constexpr uint64_t system_fix_tiles = 4096;
constexpr uint16_t* fix_map = vram + 0x7000;
constexpr uint16_t* fix_bank_words = vram + 0x7500;

// Fix bank type 1 keeps two extra tile-number bits per column, inverted, in
// the word of the map row above; six columns share a word.
uint32_t fix_bank_bits(int column, uint32_t map_row) {
    uint32_t b = fix_bank_words[(column / 6) * 32 + ((map_row - 1) & 0x1F)];
    uint32_t shift = 10 - 2 * (column % 6);
    return ((~(b >> shift)) & 3) << 12;
}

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

// One pixel row of the 40 columns; the bank bits are a separate copy so that
// the usual unbanked row tests nothing for them.
template <bool banked>
void fix_draw_line(int line, const uint8_t* tiles, uint64_t limit, const uint32_t* colors, uint32_t* pixels) {
    uint32_t map_row = static_cast<uint32_t>(line) >> 3;
    uint32_t pixel_row = static_cast<uint32_t>(line) & 7;
    const uint16_t* map = fix_map + map_row;
    for (int c = 0; c < fix_columns; ++c) {
        uint32_t w = map[c * 32];
        uint32_t tile = w & 0xFFF;
        if constexpr (banked) tile |= fix_bank_bits(c, map_row);
        if (tile >= limit) continue;
        const uint8_t* source = tiles + tile * 64 + pixel_row * 8;
        // The eight colour indices of the row at once: most cells of a fix
        // layer are blank or fully opaque on a given row.
        uint64_t row;
        std::memcpy(&row, source, sizeof row);
        if (row == 0) continue;
        const uint32_t* tile_colors = colors + (w >> 12) * 16;
        uint32_t* out = pixels + c * 8;
        if (fix_row_opaque(row)) {
            fix_draw_row<true>(source, tile_colors, out);
        } else {
            fix_draw_row<false>(source, tile_colors, out);
        }
    }
}

} // namespace

// Out of line: link-time inlining into the host's frame loop, a function the
// compiler sees run once, costs the loops here their vector code.
[[gnu::noinline]] void render_line(int row, uint32_t* pixels) {
    uint32_t backdrop = palette_bgra[palette_bank][4095];
    for (int x = 0; x < screen_width; ++x) pixels[x] = backdrop;
    int line = row + first_visible_line;
    render_sprite_line(line, pixels);
    render_fix_line(line, pixels);
}

void render_fix_line(int line, uint32_t* pixels) {
    const uint32_t* colors = palette_bgra[palette_bank];
    if (fix_from_system_rom) {
        fix_draw_line<false>(line, fix_pixels_system, system_fix_tiles, colors, pixels);
    } else if (fix_banking && fix_bank_type == 1) {
        fix_draw_line<true>(line, fix_pixels_cart, fix_tile_count, colors, pixels);
    } else {
        fix_draw_line<false>(line, fix_pixels_cart, fix_tile_count, colors, pixels);
    }
}
