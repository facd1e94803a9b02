#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/sanitizer/address_sanitizer.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "tests/common/address_space_limit.h"

namespace {

struct sprite_decode_case {
    int offset;       // first of four source bytes within the tile
    uint8_t bytes[4]; // written at offset .. offset + 3
    int row;
    int column;
    uint8_t index;
};

TEST(SpriteTiles, DecodePlanesIntoIndices) {
    const sprite_decode_case cases[] = {
        {64, {0x01, 0x00, 0x00, 0x00}, 0, 0, 1},
        {64, {0x00, 0x01, 0x00, 0x00}, 0, 0, 4},
        {64, {0x00, 0x00, 0x01, 0x00}, 0, 0, 2},
        {64, {0x00, 0x00, 0x00, 0x01}, 0, 0, 8},
        {64, {0x01, 0x01, 0x01, 0x01}, 0, 0, 15},
        {64, {0x80, 0x00, 0x80, 0x00}, 0, 7, 3},
        {0, {0x01, 0x00, 0x00, 0x00}, 0, 8, 1},
        {0, {0x00, 0x00, 0x00, 0x80}, 0, 15, 8},
        {64 + 4 * 15, {0x00, 0x04, 0x00, 0x00}, 15, 2, 4},
        {4 * 7, {0x00, 0x00, 0x10, 0x10}, 7, 12, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "offset " << c.offset << " row " << c.row << " column " << c.column);
        // Two tiles; the pattern goes into the second to check the tile stride.
        std::vector<uint8_t> source(256, 0);
        for (int b = 0; b < 4; ++b) source[128 + c.offset + b] = c.bytes[b];
        convert_sprite_tiles(source.data(), source.size());
        ASSERT_EQ(sprite_tile_count, 2u);
        for (int p = 0; p < 512; ++p) {
            bool target = p == 256 + c.row * 16 + c.column;
            EXPECT_EQ(sprite_pixels[p], target ? c.index : 0) << "decoded byte " << p;
        }
    }
    std::free(sprite_pixels);
    sprite_pixels = nullptr;
}

// Blank tiles are left as the zeroed buffer has them; a single set source
// byte anywhere in a tile must still have it decoded.
TEST(SpriteTiles, EverySourceByteAloneMakesTheTileDecoded) {
    for (int b = 0; b < 128; ++b) {
        std::vector<uint8_t> source(3 * 128, 0);
        source[128 + b] = 0xFF;
        convert_sprite_tiles(source.data(), source.size());
        int set = 0;
        for (int p = 0; p < 3 * 256; ++p) {
            bool in_tile_1 = p >= 256 && p < 512;
            if (sprite_pixels[p] != 0) {
                EXPECT_TRUE(in_tile_1) << "source byte " << b << ": decoded byte " << p;
                ++set;
            }
        }
        // One plane byte gives one colour bit to eight pixels of a half-row.
        EXPECT_EQ(set, 8) << "source byte " << b;
    }
    std::free(sprite_pixels);
    sprite_pixels = nullptr;
}

struct fix_decode_case {
    int offset;
    uint8_t value;
    int row;
    int column; // the left pixel of the pair
    uint8_t left;
    uint8_t right;
};

TEST(FixTiles, DecodeNibblePairs) {
    const fix_decode_case cases[] = {
        {16, 0x21, 0, 0, 1, 2}, {27, 0x43, 3, 2, 3, 4}, {5, 0x65, 5, 4, 5, 6},
        {15, 0x87, 7, 6, 7, 8}, {8, 0xF0, 0, 6, 0, 15}, {31, 0x0C, 7, 2, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        std::vector<uint8_t> source(64 + 7, 0); // two tiles and a remainder that is ignored
        source[32 + c.offset] = c.value;
        source[64] = 0xFF;
        uint8_t* tiles = convert_fix_tiles(source.data(), source.size());
        for (int p = 0; p < 128; ++p) {
            uint8_t expected = 0;
            if (p == 64 + c.row * 8 + c.column) expected = c.left;
            if (p == 64 + c.row * 8 + c.column + 1) expected = c.right;
            EXPECT_EQ(tiles[p], expected) << "decoded byte " << p;
        }
        std::free(tiles);
    }
}

TEST(SpriteTiles, MaskIsPowerOfTwoLessOne) {
    const uint64_t cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 3}, {5, 7}, {1025, 2047}, {4096, 4095}};
    for (const auto& c : cases) {
        std::vector<uint8_t> source(c[0] * 128 + 100, 0); // a remainder is ignored
        convert_sprite_tiles(source.data(), source.size());
        EXPECT_EQ(sprite_tile_mask, c[1]) << c[0] << " tiles";
        EXPECT_EQ(sprite_tile_count, c[0]);
    }
    std::free(sprite_pixels);
    sprite_pixels = nullptr;
}

class VideoInit : public ::testing::Test {
  protected:
    std::vector<uint8_t> sprites = std::vector<uint8_t>(3 * 128, 0);
    std::vector<uint8_t> system_text = std::vector<uint8_t>(131072 + 4096, 0);
    std::vector<uint8_t> zoom = std::vector<uint8_t>(65536 + 16, 0);
    void TearDown() override {
        video_free();
        set_fix_source(1);
    }
};

struct banking_case {
    int32_t type;
    uint64_t fix_size;
    int32_t banking;
};

TEST_F(VideoInit, FixBankingNeedsTypeAndALargeRom) {
    const banking_case cases[] = {
        {0, 262144, 0}, {1, 131072, 0}, {1, 131104, 1}, {1, 32, 0}, {2, 262144, 1}, {1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.fix_size);
        std::vector<uint8_t> fix(c.fix_size + 1, 0);
        video_init(sprites.data(), sprites.size(), fix.data(), c.fix_size, system_text.data(), zoom.data(),
                   c.type);
        EXPECT_EQ(fix_bank_type, c.type);
        EXPECT_EQ(fix_banking, c.banking);
        EXPECT_EQ(fix_tile_count, c.fix_size / 32);
        video_free();
    }
}

TEST_F(VideoInit, ConvertsEverythingAndResetsColours) {
    for (auto& bank : palette_bgra)
        for (uint32_t& color : bank) color = 0x12345678;
    sprites[128 + 64] = 0x01; // tile 1, pixel (0, 0) = 1
    std::vector<uint8_t> fix(3 * 32 + 5, 0);
    fix[2 * 32 + 16] = 0x0B;            // cartridge tile 2, pixel (0, 0) = 11
    system_text[4095 * 32 + 15] = 0x90; // system tile 4095, pixel (7, 7) = 9
    system_text[4096 * 32 + 16] = 0x11; // past 128 KB: not decoded
    for (size_t i = 0; i < zoom.size(); ++i) zoom[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    video_init(sprites.data(), sprites.size(), fix.data(), fix.size(), system_text.data(), zoom.data(), 0);

    EXPECT_EQ(sprite_tile_count, 3u);
    EXPECT_EQ(sprite_tile_mask, 3u);
    EXPECT_EQ(sprite_pixels[256], 1);
    EXPECT_EQ(fix_tile_count, 3u);
    EXPECT_EQ(fix_pixels_cart[2 * 64], 11);
    EXPECT_EQ(fix_pixels_system[4095 * 64 + 63], 9);
    EXPECT_EQ(fix_banking, 0);
    for (size_t i = 0; i < sizeof zoom_table; ++i) ASSERT_EQ(zoom_table[i], zoom[i]) << "zoom byte " << i;
    for (const auto& bank : palette_bgra)
        for (uint32_t color : bank) ASSERT_EQ(color, 0xFF040404u);
}

TEST_F(VideoInit, FreeReleasesTheTileBuffers) {
    std::vector<uint8_t> fix(64, 0);
    video_init(sprites.data(), sprites.size(), fix.data(), fix.size(), system_text.data(), zoom.data(), 0);
    ASSERT_NE(sprite_pixels, nullptr);
    ASSERT_NE(fix_pixels_cart, nullptr);
    ASSERT_NE(fix_pixels_system, nullptr);
    video_free();
    EXPECT_EQ(sprite_pixels, nullptr);
    EXPECT_EQ(fix_pixels_cart, nullptr);
    EXPECT_EQ(fix_pixels_system, nullptr);
}

// Tiles that do not fit in memory: no buffer and, from video_init, an "error: "
// line, instead of writes through a null pointer. Each case runs in a child
// whose address space may grow only by `room`.
struct tile_memory_case {
    const char* name;
    uint64_t room;
    std::function<int()> body; // 0 when it went as expected
    std::string err;
};

// Takes every free byte that the heap and the room hold, in small pieces, and
// gives a few back: after it only small allocations succeed, however much the
// tests before left free in the heap.
void use_up_free_memory() {
    void* kept_back[8] = {};
    for (size_t n = 0;; ++n) {
        void* piece = std::malloc(4096);
        if (!piece) break;
        kept_back[n % 8] = piece;
    }
    for (void* piece : kept_back) std::free(piece);
}

TEST(TileMemory, ConversionsThatDoNotFitFail) {
#ifdef SKELWYN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator stops the process on a failed allocation";
#endif
    constexpr uint64_t mib = uint64_t{1} << 20;
    // 16 MB of source; its tiles take 32 MB either way. 0x5A decodes as the fix
    // pixels 0xA, 0x5 and the sprite pixels 0, 0xF (bit k of every plane).
    static std::vector<uint8_t> big(16 * mib, 0x5A);
    static std::vector<uint8_t> small(131072 + 64, 0);
    static std::vector<uint8_t> zoom(65536, 0);
    static std::vector<uint8_t> none;
    const auto fix = [](uint64_t size, bool fits) {
        return [size, fits] {
            uint8_t* tiles = convert_fix_tiles(big.data(), size);
            if (!fits) return tiles == nullptr ? 0 : 1;
            return tiles && tiles[0] == 0xA && tiles[1] == 0x5 && tiles[size / 32 * 64 - 1] == 0x5 ? 0 : 2;
        };
    };
    const auto sprites = [](uint64_t size, bool fits) {
        return [size, fits] {
            const int result = convert_sprite_tiles(big.data(), size);
            if (!fits) return result == -1 && !sprite_pixels && sprite_tile_count == 0 ? 0 : 1;
            return result == 0 && sprite_pixels && sprite_tile_count == size / 128 && sprite_pixels[0] == 0 &&
                           sprite_pixels[1] == 0xF
                       ? 0
                       : 2;
        };
    };
    // video_init fails whole: nothing of it is left.
    const auto init = [](const std::vector<uint8_t>& sprite_image, const std::vector<uint8_t>& fix_rom) {
        return [&sprite_image, &fix_rom] {
            const int result = video_init(sprite_image.data(), sprite_image.size(), fix_rom.data(),
                                          fix_rom.size(), small.data(), zoom.data(), 0);
            return result == -1 && !sprite_pixels && !fix_pixels_cart && !fix_pixels_system ? 0 : 1;
        };
    };
    const std::vector<tile_memory_case> cases = {
        {"fix tiles that fit", 96 * mib, fix(16 * mib, true), ""},
        {"fix tiles that do not fit", 8 * mib, fix(16 * mib, false), ""},
        {"fix tile bytes past 64 bits", 96 * mib, fix(UINT64_MAX, false), ""},
        {"sprite tiles that fit", 96 * mib, sprites(16 * mib, true), ""},
        {"sprite tiles that do not fit", 8 * mib, sprites(16 * mib, false), ""},
        {"sprite tile bytes past 64 bits", 96 * mib, sprites(UINT64_MAX, false), ""},
        {"video_init, sprite tiles", 8 * mib, init(big, small),
         "error: out of memory converting the sprite tiles\n"},
        {"video_init, fix tiles", 8 * mib, init(small, big),
         "error: out of memory converting the fix tiles\n"},
        // The system's 4,096 tiles take 256 KB, whatever else fits.
        {"video_init, system fix tiles", 128 * 1024,
         [body = init(none, none)] {
             use_up_free_memory();
             return body();
         },
         "error: out of memory converting the system fix tiles\n"},
    };
    for (const tile_memory_case& c : cases) {
        SCOPED_TRACE(c.name);
        const limited_run run = run_with_address_space_room(c.room, c.body);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(FixSource, SwitchStoresTheFlag) {
    set_fix_source(0);
    EXPECT_EQ(fix_from_system_rom, 0);
    set_fix_source(1);
    EXPECT_EQ(fix_from_system_rom, 1);
}

} // namespace
