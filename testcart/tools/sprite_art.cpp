/*
 * Draws each sprite tile by formula and packs the drawings into one interleaved ROM image.
 * sprite_tile is the single source: it maps a tile number to a drawing function, the content list
 * keeps the numbers for which it returns pixels, and the image builder draws those again and
 * encodes them. Tiles are drawn afresh on every call, with nothing cached. Colour 0 is left
 * wherever a drawing has no ink.
 */
#include "testcart/tools/sprite_art.h"

#include <cmath>

#include "testcart/tools/font.h"
#include "testcart/tools/scene_layout.h"

namespace testcart {
namespace {

// A font glyph at twice its size, ink 1 with an outline of 2 around it.
sprite_pixels big_digit(int digit) {
    sprite_pixels px{};
    // Rows are bit masks with the leftmost glyph pixel in the highest used bit.
    const auto& rows = *glyph_rows(static_cast<char>('0' + digit));
    auto ink = [&](int x, int y) {
        // Tested before the division, which rounds towards zero and would map x = 1 to glyph
        // column 0. It also covers the outline's probes at -1.
        if (x < 2 || y < 1) return false;
        const int gx = (x - 2) / 2, gy = (y - 1) / 2;
        return gx < glyph_width && gy < glyph_height && (rows[gy] >> (glyph_width - 1 - gx) & 1);
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (ink(x, y)) {
                px[y * 16 + x] = 1;
                continue;
            }
            // All eight neighbours count, so the outline closes around corners too. Ink pixels
            // have already been skipped and keep colour 1.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (ink(x + dx, y + dy)) px[y * 16 + x] = 2;
        }
    return px;
}

// An arrow pointing right with a flag at its top left, coloured along its
// diagonals, so that each flip gives a different picture.
sprite_pixels arrow() {
    sprite_pixels px{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool shaft = x >= 1 && x <= 9 && y >= 6 && y <= 9;
            // Doubling the distance from the centre line at 7.5 keeps this in integers: the head
            // spans rows 2-13 at x = 9 and rows 7-8 at x = 14.
            const bool head = x >= 9 && x <= 14 && std::abs(2 * y - 15) <= 2 * (14 - x) + 1;
            const bool flag = x >= 1 && x <= 4 && y >= 1 && y <= 5;
            if (shaft || head || flag) px[y * 16 + x] = static_cast<uint8_t>(1 + (x + y) % 15);
        }
    return px;
}

sprite_pixels comb() {
    sprite_pixels px{};
    // Columns 0-14 take colours 1-15 and column 15 returns to 1; all rows are alike.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px[y * 16 + x] = static_cast<uint8_t>(1 + x % 15);
    return px;
}

sprite_pixels solid() {
    sprite_pixels px{};
    px.fill(1);
    return px;
}

// Quarter q of a 32 x 32 face: column q / 2, upper or lower tile q % 2.
sprite_pixels player_quarter(int q) {
    sprite_pixels px{};
    const int ox = (q / 2) * 16, oy = (q % 2) * 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Coordinates are relative to the centre of the whole face, so the four quarters join
            // without a seam.
            const double fx = ox + x - 15.5, fy = oy + y - 15.5;
            const double r = std::sqrt(fx * fx + fy * fy);
            uint8_t c = 0;
            if (r <= 15.5) c = r >= 13.5 ? 1 : 2;
            // Taking the absolute value mirrors one eye onto both sides, centred at columns 10 and
            // 21 of row 11. Later tests overwrite earlier ones, so eyes and mouth replace the face
            // colour.
            const double ex = std::abs(fx) - 5.5, ey = fy + 4.5;
            if (ex * ex + ey * ey <= 6.5) c = 3;
            if (oy + y >= 21 && oy + y <= 22 && ox + x >= 10 && ox + x <= 21) c = 4;
            px[y * 16 + x] = c;
        }
    return px;
}

sprite_pixels gauge(int tile_index) {
    sprite_pixels px{};
    for (int r = 0; r < 16; ++r)
        for (int p = 0; p < 16; ++p) px[r * 16 + p] = static_cast<uint8_t>(gauge_colour(tile_index, r, p));
    return px;
}

// Filled with colour 1 + pair inside a frame of colour 15.
sprite_pixels pair_marker(int pair) {
    sprite_pixels px{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool frame = x == 0 || y == 0 || x == 15 || y == 15;
            // The fill differs from the frame only for pairs 0-13.
            px[y * 16 + x] = static_cast<uint8_t>(frame ? 15 : 1 + pair);
        }
    return px;
}

} // namespace

std::optional<sprite_pixels> sprite_tile(uint32_t tile) {
    if (tile >= tile_digits && tile < tile_digits + 8) return big_digit(static_cast<int>(tile - tile_digits));
    if (tile == tile_arrow) return arrow();
    if (tile == tile_comb) return comb();
    if (tile == tile_solid) return solid();
    if (tile >= tile_player && tile < tile_player + 4)
        return player_quarter(static_cast<int>(tile - tile_player));
    if (tile >= tile_gauge && tile < tile_gauge + gauge_tiles)
        return gauge(static_cast<int>(tile - tile_gauge));
    // Markers come last, so a number that also lies in a range above gets that range's drawing.
    for (int p = 0; p < sprite_pair_count; ++p)
        if (tile == pair_marker_tile(p)) return pair_marker(p);
    return std::nullopt;
}

std::vector<uint32_t> sprite_tiles_with_content() {
    std::vector<uint32_t> tiles;
    const uint32_t count = sprite_pair_count * sprite_tiles_per_pair;
    for (uint32_t t = 0; t < count; ++t)
        if (sprite_tile(t)) tiles.push_back(t);
    return tiles;
}

std::vector<uint8_t> build_sprite_image() {
    // Zero-filled, so tiles without content stay colour 0 throughout.
    std::vector<uint8_t> image(static_cast<size_t>(sprite_pair_count) * 2 * sprite_file_bytes);
    for (uint32_t t : sprite_tiles_with_content()) {
        // Tile t starts at byte 128 * t; the listed tiles always have pixels, which makes the
        // dereference below valid.
        std::span<uint8_t, sprite_tile_bytes> out(image.data() + static_cast<size_t>(t) * sprite_tile_bytes,
                                                  sprite_tile_bytes);
        encode_sprite_tile(*sprite_tile(t), out);
    }
    return image;
}

} // namespace testcart
