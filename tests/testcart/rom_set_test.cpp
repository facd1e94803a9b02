// The ROM set as the generator writes it: names, sizes, the byte swap of the
// program ROMs and the split of the sprite image into pairs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testcart/tools/fix_art.h"
#include "testcart/tools/rom_files.h"
#include "testcart/tools/scene_layout.h"
#include "testcart/tools/sound_data.h"
#include "testcart/tools/sound_layout.h"
#include "testcart/tools/sprite_art.h"
#include "testcart/tools/zoom_table.h"

namespace {

using namespace testcart;
namespace fs = std::filesystem;

// Writes one ROM set for the whole suite into a folder named after the process, and lets the tests
// read it back. The tests only read, so their order does not matter.
class RomSet : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("testcart_rom_set_" + std::to_string(::getpid()));
        program_binaries p;
        // The programs are a few bytes long so that the byte order and the padding after them can
        // both be seen. The 3-byte bank 1 covers an odd length.
        p.cart = {0x00, 0x10, 0xF3, 0x00, 0x12, 0x34};
        p.bank0 = {0xB0, 0x01};
        p.bank1 = {0xB1, 0x02, 0x03};
        p.system = {0xC0, 0x01, 0xC0, 0x02};
        p.system_sound = {0xF3};
        p.cart_sound = {0xF3, 0x31};
        write_rom_set(dir_, p);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static std::vector<uint8_t> file(const char* name) { return read_binary(dir_ / name); }
    static fs::path dir_;
};
fs::path RomSet::dir_;

TEST_F(RomSet, EveryFileHasItsSize) {
    struct expected {
        const char* name;
        size_t size;
    };
    for (auto e :
         {expected{"563-p1.p1", 0x100000}, expected{"563-p2.sp2", 0x200000}, expected{"563-s1.s1", 0x20000},
          expected{"563-m1.m1", 0x20000}, expected{"563-v1.v1", 0x10000}, expected{"563-v2.v2", 0x10000},
          expected{"563-v3.v3", 0x10000}, expected{"vtsys-e.rom", 0x20000}, expected{"vttext.rom", 0x20000},
          expected{"vtsnd.rom", 0x20000}, expected{"vtzoom.rom", 0x10000}})
        EXPECT_EQ(fs::file_size(dir_ / e.name), e.size) << e.name;
    // The sprite files are numbered from 1 in both the stem and the extension, such as 563-c1.c1.
    for (int c = 1; c <= 8; ++c) {
        const auto name = "563-c" + std::to_string(c) + ".c" + std::to_string(c);
        EXPECT_EQ(fs::file_size(dir_ / name), sprite_file_bytes) << name;
    }
}

TEST_F(RomSet, ProgramRomsAreStoredWordSwapped) {
    const auto p1 = file("563-p1.p1");
    // The six program bytes 00 10 F3 00 12 34 come out with each pair exchanged, and 0xFF fills
    // the rest of the file.
    EXPECT_EQ(std::vector<uint8_t>(p1.begin(), p1.begin() + 8),
              (std::vector<uint8_t>{0x10, 0x00, 0x00, 0xF3, 0x34, 0x12, 0xFF, 0xFF}));
    const auto p2 = file("563-p2.sp2");
    EXPECT_EQ(p2[0], 0x01);
    EXPECT_EQ(p2[1], 0xB0);
    // Bank 1 starts 1 MB in, with its odd last byte paired with padding.
    EXPECT_EQ(p2[0x100000], 0x02);
    // Bank 1 is B1 02 03, padded to B1 02 03 FF and swapped to 02 B1 FF 03, so its last byte lands
    // at offset 3.
    EXPECT_EQ(p2[0x100001], 0xB1);
    EXPECT_EQ(p2[0x100002], 0xFF);
    EXPECT_EQ(p2[0x100003], 0x03);
    const auto sys = file("vtsys-e.rom");
    EXPECT_EQ(sys[0], 0x01);
    EXPECT_EQ(sys[1], 0xC0);
}

// Sound programs keep their byte order: F3 31 would read 31 F3 if they went through the swap used
// for the other programs.
TEST_F(RomSet, SoundProgramsAreStoredAsAssembled) {
    EXPECT_EQ(file("vtsnd.rom")[0], 0xF3);
    const auto m1 = file("563-m1.m1");
    EXPECT_EQ(m1[0], 0xF3);
    EXPECT_EQ(m1[1], 0x31);
}

TEST_F(RomSet, TuneTableSitsInItsBankOfTheCartridgeSoundRom) {
    const auto m1 = file("563-m1.m1");
    const auto tune = build_tune_table();
    EXPECT_TRUE(std::equal(tune.begin(), tune.end(), m1.begin() + tune_rom_offset));
    // Offset 2 is the first byte after the two-byte program. With the bytes just before and just
    // after the table also zero, the table's place is pinned at both ends.
    EXPECT_EQ(m1[2], 0x00) << "zeros between the program and the tune";
    EXPECT_EQ(m1[tune_rom_offset - 1], 0x00);
    EXPECT_EQ(m1[tune_rom_offset + tune.size()], 0x00);
}

TEST_F(RomSet, SampleRomsHoldTheEncodedSamples) {
    const auto samples = build_sample_roms();
    // File numbers start at 1 while the built samples are indexed from 0.
    for (int v = 1; v <= sample_rom_count; ++v) {
        const auto name = "563-v" + std::to_string(v) + ".v" + std::to_string(v);
        EXPECT_EQ(file(name.c_str()), samples[v - 1]) << name;
    }
}

// Joins the two files of each pair again and compares one tile per pair with its artwork encoded
// directly. Pair 0 is in files 1 and 2, pair 3 in files 7 and 8.
TEST_F(RomSet, SpritePairsInterleaveBackIntoEveryMarkerTile) {
    for (int pair = 0; pair < sprite_pair_count; ++pair) {
        const auto even =
            file(("563-c" + std::to_string(2 * pair + 1) + ".c" + std::to_string(2 * pair + 1)).c_str());
        const auto odd =
            file(("563-c" + std::to_string(2 * pair + 2) + ".c" + std::to_string(2 * pair + 2)).c_str());
        // Tile numbers run on across the pairs, so the tiles of the earlier pairs are subtracted
        // to get the position within this pair's files.
        const uint32_t tile = pair_marker_tile(pair) - static_cast<uint32_t>(pair) * sprite_tiles_per_pair;
        std::array<uint8_t, sprite_tile_bytes> rom{};
        for (int j = 0; j < sprite_tile_bytes / 2; ++j) {
            // Each file holds half of a tile's bytes, so the tile starts at half its full offset
            // in both. The odd-numbered file supplies bytes 0, 2, 4 and so on, the other file the
            // bytes between.
            rom[2 * j] = even[tile * sprite_tile_bytes / 2 + j];
            rom[2 * j + 1] = odd[tile * sprite_tile_bytes / 2 + j];
        }
        std::array<uint8_t, sprite_tile_bytes> expected{};
        encode_sprite_tile(*sprite_tile(pair_marker_tile(pair)), expected);
        EXPECT_EQ(rom, expected) << "pair " << pair;
    }
}

TEST_F(RomSet, FixAndZoomRomsHoldTheirTables) {
    EXPECT_EQ(file("563-s1.s1"), build_fix_rom(fix_style::cartridge));
    EXPECT_EQ(file("vttext.rom"), build_fix_rom(fix_style::system));
    EXPECT_EQ(file("vtzoom.rom"), build_zoom_table());
    // If both styles built the same data, the comparisons above could not tell whether the two
    // files had been exchanged.
    EXPECT_NE(build_fix_rom(fix_style::cartridge), build_fix_rom(fix_style::system));
}

// Two bytes too many must raise an error; cutting the program to size would give a ROM that lacks
// its end.
TEST(RomFiles, OversizedProgramIsRefused) {
    std::vector<uint8_t> big(p1_bytes + 2);
    EXPECT_THROW(padded(big, p1_bytes, 0xFF, "cartridge program"), std::runtime_error);
}

TEST(RomFiles, SoundProgramReachingTheTuneBankIsRefused) {
    program_binaries p;
    // One byte more than the space below the tune, so the program's last byte would fall on the
    // first byte of the table.
    p.cart_sound.assign(tune_rom_offset + 1, 0xC9);
    const auto dir = fs::temp_directory_path() / ("testcart_rom_refused_" + std::to_string(::getpid()));
    EXPECT_THROW(write_rom_set(dir, p), std::runtime_error);
    // Does nothing if the refusal came before the folder was created.
    fs::remove_all(dir);
}

} // namespace
