/*
 * Checks the conversion of 16-bit colour words to ARGB pixels, and the two palette banks that keep
 * each word beside its converted colour. Writes and reads go through the bank selected last, so
 * the tests switch banks and then look into both arrays directly. The bank selection is global
 * state, which the fixture returns to 0 before and after each test.
 */
#include "machine/video/palette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Palette : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(palette_ram, 0, sizeof palette_ram);
        // 0xFF040404 is the colour of word 0, so the cleared words and the converted colours agree
        // at the start.
        for (auto& bank : palette_bgra)
            for (uint32_t& color : bank) color = 0xFF040404;
        set_palette_bank(0);
    }
    void TearDown() override { set_palette_bank(0); }
};

struct color_case {
    uint16_t word;
    uint32_t argb;
};

TEST(PaletteColor, ConvertsWordsToPixels) {
    // Each channel has six bits: its four-bit nibble, then one of bits 14, 13 and 12 for red,
    // green and blue, then the inverse of bit 15. The value is scaled by 255 / 63 and cut to a
    // whole number. Word 0 gives 1 x 255 / 63 = 4; 0x0F00 gives red 61 x 255 / 63 = 246, or 0xF6.
    const color_case cases[] = {
        {0x0000, 0xFF040404},
        {0x7FFF, 0xFFFFFFFF},
        {0x8000, 0xFF000000},
        {0xFFFF, 0xFFFAFAFA},
        {0x0F00, 0xFFF60404},
        {0x4F00, 0xFFFF0404},
        {0x0001, 0xFF040414},
        // Each second-lowest bit on its own: 3 x 255 / 63 = 12.
        {0x2000, 0xFF040C04},
        {0x1000, 0xFF04040C},
        // Upper four bits only, dark: 60 x 255 / 63 = 242.
        {0x80F0, 0xFF00F200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(palette_color_to_argb(c.word), c.argb) << std::hex << "word 0x" << c.word;
    }
}

TEST_F(Palette, WriteStoresWordAndColourInSelectedBank) {
    palette_write(0x400000, 0x7FFF);
    EXPECT_EQ(palette_ram[0][0], 0x7FFF);
    EXPECT_EQ(palette_bgra[0][0], 0xFFFFFFFFu);
    EXPECT_EQ(palette_bgra[1][0], 0xFF040404u);
    EXPECT_EQ(palette_ram[1][0], 0);
}

struct mirror_case {
    uint32_t address;
    uint32_t index;
};

TEST_F(Palette, EightKilobytesMirrorOverTheRange) {
    // The index is the low 13 address bits halved: 0x5ABCDE keeps 0x1CDE, which is entry 0xE6F.
    const mirror_case cases[] = {
        {0x400000, 0x000}, {0x402000, 0x000}, {0x7FE000, 0x000}, {0x401FFE, 0xFFF},
        {0x7FFFFE, 0xFFF}, {0x400002, 0x001}, {0x5ABCDE, 0xE6F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "address 0x" << c.address);
        uint32_t index = c.index;
        palette_write(c.address, 0x1234);
        EXPECT_EQ(palette_ram[0][index], 0x1234);
        EXPECT_EQ(palette_bgra[0][index], palette_color_to_argb(0x1234));
        EXPECT_EQ(palette_read(c.address ^ 0x2000), 0x1234); // the next mirror
        // Several addresses share an entry, so clearing the word makes the next one prove its own
        // write.
        palette_ram[0][index] = 0;
    }
}

TEST_F(Palette, BankSwitchRedirectsReadsAndWrites) {
    palette_write(0x400002, 0x0111);
    set_palette_bank(1);
    EXPECT_EQ(palette_bank, 1);
    EXPECT_EQ(palette_read(0x400002), 0);
    palette_write(0x400002, 0x0222);
    EXPECT_EQ(palette_read(0x400002), 0x0222);
    EXPECT_EQ(palette_bgra[1][1], palette_color_to_argb(0x0222));
    set_palette_bank(0);
    EXPECT_EQ(palette_read(0x400002), 0x0111);
    EXPECT_EQ(palette_bgra[0][1], palette_color_to_argb(0x0111));
}

TEST_F(Palette, BankTakesTheLowestBit) {
    // The results alternate, so each call has to change the bank. -1 must give 1, which a signed
    // remainder by 2 would not.
    const int32_t banks[][2] = {{1, 1}, {0, 0}, {3, 1}, {2, 0}, {-1, 1}};
    for (const auto& b : banks) {
        set_palette_bank(b[0]);
        EXPECT_EQ(palette_bank, b[1]) << "bank " << b[0];
    }
}

} // namespace
