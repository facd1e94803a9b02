// The renderer keeps the sprites' chain state between lines; every way a
// control word can change must reach the next line drawn.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "tests/video/render_fixture.h"

namespace {

constexpr uint32_t reg_address = 0x3C0000;
constexpr uint32_t reg_data = 0x3C0002;
constexpr uint32_t reg_modulo = 0x3C0004;

constexpr int pal(int p, int c) { return p * 16 + c; }

// Writes one word through the address and data registers.
void write_vram(uint16_t address, uint16_t value) {
    video_reg_write(reg_address, address);
    video_reg_write(reg_data, value);
}

uint16_t vertical_word(int top, int height, bool chained = false) {
    return static_cast<uint16_t>(((512 - top) & 0x1FF) << 7 | (chained ? 0x40 : 0) | height);
}

// A solid 16 x 16 sprite in colour 8, one tile high from line 16, at x,
// placed through the registers only.
void sprite_through_registers(int sprite, int x, int hs = 15) {
    write_vram(static_cast<uint16_t>(sprite * 64), 8);
    write_vram(static_cast<uint16_t>(sprite * 64 + 1), 0);
    write_vram(static_cast<uint16_t>(0x8000 + sprite), static_cast<uint16_t>(hs << 8 | 0xFF));
    write_vram(static_cast<uint16_t>(0x8200 + sprite), vertical_word(16, 1));
    write_vram(static_cast<uint16_t>(0x8400 + sprite), static_cast<uint16_t>(x << 7));
}

class SpriteControls : public ::testing::Test {
  protected:
    void SetUp() override { render_world_setup(); }
    void TearDown() override { render_world_teardown(); }

    // Draws video line (16-239) into pixels.
    void draw(int line) { render_line(line - 16, pixels); }

    uint32_t pixels[screen_width];
};

// One control word of the sprite at x 100 written between lines 16 and 17.
struct word_case {
    const char* name;
    uint16_t address; // as the address register takes it
    uint16_t value;
    span expected; // line 17
};

void PrintTo(const word_case& c, std::ostream* os) { *os << c.name; }

const word_case word_cases[] = {
    {"horizontal_word", 0x8400, 200 << 7, run(200, 16, 8)},
    // hs 3: four pixels wide.
    {"shrink_word", 0x8000, 0x3FF, run(100, 4, 8)},
    // 0x8C00 selects word 0x8000 + (0xC00 & 0x7FF) = 0x8400.
    {"window_address_above_the_control_words", 0x8C00, 60 << 7, run(60, 16, 8)},
};

class SpriteControlWord : public SpriteControls, public ::testing::WithParamInterface<word_case> {};

TEST_P(SpriteControlWord, WrittenBetweenLinesShowsOnTheNextLine) {
    const word_case& c = GetParam();
    sprite_through_registers(0, 100);
    draw(16);
    expect_row(pixels, {run(100, 16, 8)}, 0);
    write_vram(c.address, c.value);
    draw(17);
    expect_row(pixels, {c.expected}, 0);
}

INSTANTIATE_TEST_SUITE_P(Words, SpriteControlWord, ::testing::ValuesIn(word_cases),
                         [](const testing::TestParamInfo<word_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SpriteControls, VerticalWordWrittenBetweenLinesShowsOnTheNextLine) {
    sprite_through_registers(0, 100);
    draw(20);
    expect_row(pixels, {run(100, 16, 8)}, 0);
    // Height 0: no sprite.
    write_vram(0x8200, vertical_word(16, 0));
    draw(21);
    expect_row(pixels, {}, 0);
    // Back, two tiles high from line 30: line 22 lies above it.
    write_vram(0x8200, vertical_word(30, 2));
    draw(22);
    expect_row(pixels, {}, 0);
    draw(45);
    expect_row(pixels, {run(100, 16, 8)}, 0);
}

TEST_F(SpriteControls, ChainBitWrittenBetweenLinesMovesTheSprite) {
    sprite_through_registers(0, 100, 7);
    sprite_through_registers(1, 50);
    draw(16);
    expect_row(pixels, {run(50, 16, 8), run(100, 8, 8)}, 0);
    // Chained to sprite 0 (8 pixels wide), sprite 1 starts at 108.
    write_vram(0x8201, vertical_word(16, 1, true));
    draw(17);
    expect_row(pixels, {run(100, 24, 8)}, 0);
    // Moving the head moves the chained sprite with it.
    write_vram(0x8400, 20 << 7);
    draw(18);
    expect_row(pixels, {run(20, 24, 8)}, 0);
}

TEST_F(SpriteControls, SteppedWritesChangeEveryWordTheyReach) {
    sprite_through_registers(0, 100);
    sprite_through_registers(1, 140);
    sprite_through_registers(2, 180);
    draw(16);
    // Modulo 1 from 0x8400: the three horizontal words in a row.
    video_reg_write(reg_modulo, 1);
    video_reg_write(reg_address, 0x8400);
    for (uint16_t x : {10, 40, 250}) video_reg_write(reg_data, static_cast<uint16_t>(x << 7));
    draw(17);
    expect_row(pixels, {run(10, 16, 8), run(40, 16, 8), run(250, 16, 8)}, 0);
}

TEST_F(SpriteControls, RewritingTheSameValueKeepsTheVersion) {
    sprite_through_registers(0, 100);
    draw(16);
    uint64_t version = sprite_control_version;
    write_vram(0x8400, 100 << 7);
    write_vram(0x8000, 0xFFF);
    EXPECT_EQ(sprite_control_version, version);
    // Words outside the control words do not count either.
    write_vram(0x8600, 0x1234);
    write_vram(0x0000, 9);
    write_vram(0x7000, 0x1001);
    EXPECT_EQ(sprite_control_version, version);
    write_vram(0x8400, 101 << 7);
    EXPECT_NE(sprite_control_version, version);
}

TEST_F(SpriteControls, ResetClearsTheSprites) {
    sprite_through_registers(0, 100);
    draw(16);
    expect_row(pixels, {run(100, 16, 8)}, 0);
    video_reset();
    // The tile word alone: the reset left sprite 0 without a height.
    write_vram(0, 8);
    draw(16);
    expect_row(pixels, {}, 0);
    // Sprites placed after the reset show again.
    sprite_through_registers(0, 30);
    draw(16);
    expect_row(pixels, {run(30, 16, 8)}, 0);
}

TEST_F(SpriteControls, DirectWritesShowAfterTheChangeCall) {
    put_sprite(0, 100, 16, 1);
    put_tile(0, 0, 8, 0);
    draw(16);
    expect_row(pixels, {run(100, 16, 8)}, 0);
    vram[0x8400] = 150 << 7;
    vram[0x8000] = 0x7FF; // hs 7
    video_sprite_controls_changed();
    draw(17);
    expect_row(pixels, {run(150, 8, 8)}, 0);
}

TEST_F(SpriteControls, TileWordsNeedNoChangeCall) {
    put_sprite(0, 100, 16, 1);
    put_tile(0, 0, 8, 0);
    draw(16);
    expect_row(pixels, {run(100, 16, 8)}, 0);
    // The tile map is read afresh on every line.
    put_tile(0, 0, 9, 0x300);
    draw(17);
    expect_row(pixels, {run(100, 16, pal(3, 9))}, 0);
}

TEST_F(SpriteControls, RasterChangesShowOnTheirOwnLinesOnly) {
    // Moved on every line of a frame, as a raster effect would: each row
    // shows the position written just before it.
    put_sprite(0, 0, 0, 32); // every line
    for (int i = 0; i < 32; ++i) put_tile(0, i, 8, 0);
    std::vector<uint32_t> frame(screen_width * screen_height);
    for (int row = 0; row < screen_height; ++row) {
        write_vram(0x8400, static_cast<uint16_t>(row << 7));
        render_line(row, frame.data() + row * screen_width);
    }
    for (int row = 0; row < screen_height; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        expect_row(frame.data() + row * screen_width, {run(row, 16, 8)}, 0);
    }
}

} // namespace
