// The generator's ROM formats, checked against the machine's decoding rules.
#include <gtest/gtest.h>

#include <array>
#include <span>

#include "testcart/tools/tile_formats.h"

namespace {

using namespace testcart;

// Decoders written from the ROM format descriptions, independent of the encoders.
int fix_pixel(std::span<const uint8_t> tile, int x, int y) {
    // Each byte holds two neighbouring pixels of a row, and the column pairs are stored out of
    // order. Pixel x = 5, y = 2 takes pair 2, which starts at byte 0, so it is the high nibble of
    // byte 2.
    static constexpr int pair_byte[4] = {16, 24, 0, 8};
    const uint8_t b = tile[pair_byte[x / 2] + y];
    return x % 2 == 0 ? b & 0xF : b >> 4;
}

int sprite_pixel(std::span<const uint8_t> tile, int x, int y) {
    // The left half of the tile sits in the second 64 bytes. Each half row is four bytes, one per
    // colour bit.
    const int base = x < 8 ? 64 + 4 * y : 4 * y;
    const int k = x % 8;
    // The two middle planes are swapped: byte 2 carries colour bit 1 and byte 1 carries colour bit
    // 2. Bit 0 of a byte is the leftmost pixel.
    return (tile[base] >> k & 1) | (tile[base + 2] >> k & 1) << 1 | (tile[base + 1] >> k & 1) << 2 |
           (tile[base + 3] >> k & 1) << 3;
}

TEST(TileFormats, FixTileRoundTripsEveryPixelAndColour) {
    fix_pixels px{};
    // Row y starts at 9y mod 16 (0, 9, 2, 11 and so on) and steps by 7, so rows differ from each
    // other and no colour repeats within a row. A swapped row or column therefore shows.
    for (int i = 0; i < 64; ++i) px[i] = static_cast<uint8_t>((i * 7 + i / 8) & 15);
    std::array<uint8_t, fix_tile_bytes> rom{};
    encode_fix_tile(px, rom);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(fix_pixel(rom, x, y), px[y * 8 + x]) << x << "," << y;
}

TEST(TileFormats, FixTileLeftPixelIsTheLowNibble) {
    fix_pixels px{};
    px[0] = 1;
    px[1] = 2;
    std::array<uint8_t, fix_tile_bytes> rom{};
    encode_fix_tile(px, rom);
    EXPECT_EQ(rom[16], 0x21);
    rom[16] = 0;
    EXPECT_EQ(rom, (std::array<uint8_t, fix_tile_bytes>{})) << "only byte 16 holds pixels 0-1 of row 0";
}

TEST(TileFormats, SpriteTileRoundTripsEveryPixelAndColour) {
    sprite_pixels px{};
    // This comes to (y + 5x) mod 16, so each row holds all 16 colours and starts on a different
    // one.
    for (int i = 0; i < 256; ++i) px[i] = static_cast<uint8_t>((i * 5 + i / 16) & 15);
    std::array<uint8_t, sprite_tile_bytes> rom{};
    encode_sprite_tile(px, rom);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(sprite_pixel(rom, x, y), px[y * 16 + x]) << x << "," << y;
}

TEST(TileFormats, SpriteTileColourBitsLieInTheDocumentedBytes) {
    struct case_ {
        int colour;
        std::array<uint8_t, 4> bytes_64_to_67;
    };
    // The colours are listed in byte order, not by value: colour 4 lands in byte 65 and colour 2
    // in byte 66.
    for (const case_& c :
         {case_{1, {1, 0, 0, 0}}, case_{4, {0, 1, 0, 0}}, case_{2, {0, 0, 1, 0}}, case_{8, {0, 0, 0, 1}}}) {
        sprite_pixels px{};
        px[0] = static_cast<uint8_t>(c.colour);
        std::array<uint8_t, sprite_tile_bytes> rom{};
        encode_sprite_tile(px, rom);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rom[64 + i], c.bytes_64_to_67[i]) << "colour " << c.colour;
    }
}

TEST(TileFormats, SplitPutsEvenBytesInTheFirstFile) {
    const std::array<uint8_t, 6> image = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> even, odd;
    split_interleaved(image, even, odd);
    EXPECT_EQ(even, (std::vector<uint8_t>{1, 3, 5}));
    EXPECT_EQ(odd, (std::vector<uint8_t>{2, 4, 6}));
}

} // namespace
