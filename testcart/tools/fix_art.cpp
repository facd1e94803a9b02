/*
 * Draws a character's glyph into an 8 x 8 tile of colour numbers, then encodes the tiles in number
 * order into one ROM image.
 */
#include "testcart/tools/fix_art.h"

#include "testcart/tools/font.h"

namespace testcart {

fix_pixels fix_tile(fix_style style, int tile) {
    fix_pixels px{};
    // The range check must precede the narrowing to char: tile 0x141 would otherwise become 0x41
    // and repeat the letter A.
    if (tile < 0x20 || tile > 0x7E) return px;
    const auto* rows = glyph_rows(static_cast<char>(tile));
    if (!rows) return px;
    // The glyph sits at columns 1-5, rows 0-6, leaving room for the shadow.
    auto ink = [&](int x, int y) {
        const int gx = x - 1;
        return gx >= 0 && gx < glyph_width && y >= 0 && y < glyph_height &&
               ((*rows)[y] >> (glyph_width - 1 - gx) & 1);
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Ink is tested first, so a shadow pixel lands only where the glyph itself leaves a
            // gap.
            if (ink(x, y))
                px[y * 8 + x] = style == fix_style::cartridge ? 1 : 3;
            else if (style == fix_style::cartridge && ink(x - 1, y - 1))
                px[y * 8 + x] = 2;
        }
    return px;
}

std::vector<uint8_t> build_fix_rom(fix_style style) {
    std::vector<uint8_t> rom(fix_rom_bytes);
    for (int t = 0; t < fix_rom_bytes / fix_tile_bytes; ++t) {
        std::span<uint8_t, fix_tile_bytes> out(rom.data() + t * fix_tile_bytes, fix_tile_bytes);
        encode_fix_tile(fix_tile(style, t), out);
    }
    return rom;
}

} // namespace testcart
