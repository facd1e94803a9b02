/*
 * Checks the sprite renderer one row at a time: a table entry fills video memory, render_line
 * draws a single row, and expect_row compares it with the expected spans of colour indices in one
 * palette bank. The same table runs twice, once on the row path in use and once on each available
 * row path, through one shared check. Separate frame tests cover what a one-row case cannot
 * express: whole frames, a replaced tile set and an empty one. The sprite tables, tile set and
 * palettes are global, so the build step must come before the draw, and the fixtures set them up
 * and tear them down around a test. A last test compares the horizontal shrink table with drawn
 * patterns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/row_path.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "tests/video/render_fixture.h"

namespace {

// Colour index of colour c in palette p.
constexpr int pal(int p, int c) { return p * 16 + c; }

// A ramp sprite in palette 2 at x, one tile high on line 16.
void ramp_at(int sprite, int x, int hs = 15, uint16_t flags = 0) {
    // Pixel k of the ramp tile has colour index k, so pixel 0 is transparent. An unshrunk ramp at
    // x 100 therefore shows 15 pixels from 101, and a wrong source pixel shows up as a wrong
    // colour.
    put_sprite(sprite, x, 16, 1, hs);
    // The high byte of the attribute word is the palette, here 2. The low bits are flags: 1 flips
    // horizontally, 2 vertically, 4 and 8 select animation.
    put_tile(sprite, 0, tile_ramp, static_cast<uint16_t>(0x200 | flags));
}

void park(int first, int count, int top = 16) {
    for (int j = first; j < first + count; ++j) {
        // x 400 lies between 320 and 496, where a 16 pixel sprite touches no visible column. The
        // solid tile would be seen if it were drawn by mistake.
        put_sprite(j, 400, top, 1);
        put_tile(j, 0, 8, 0);
    }
}

// An entry gives a name, a build step, the video line to draw, the expected spans and, where it is
// not 0, the palette bank. Lines count from 16, the first visible one. Pixels outside the spans
// must show the backdrop, so an empty list means that nothing was drawn.
const row_case sprite_cases[] = {
    {"empty_vram_shows_backdrop", [] {}, 100, {}},
    {"ramp_full_width", [] { ramp_at(0, 100); }, 16, {steps(101, pal(2, 1), 15, 1)}},
    {"colour_zero_shows_earlier_sprite",
     [] {
         // The solid sprite 0 shows through at x 100 alone, where the ramp's pixel 0 is
         // transparent. The other 15 pixels are covered by the higher-numbered sprite.
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 8, 0);
         ramp_at(1, 100);
     },
     16,
     {run(100, 1, 8), steps(101, pal(2, 1), 15, 1)}},
    {"later_sprite_overwrites",
     [] {
         // Sprites are drawn in rising number, so sprite 1 wins the overlap from 108 to 115 and
         // sprite 0 keeps its first 8 pixels.
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 8, 0);
         put_sprite(1, 108, 16, 1);
         put_tile(1, 0, 9, 0);
     },
     16,
     {run(100, 8, 8), run(108, 16, 9)}},
    {"horizontal_flip", [] { ramp_at(0, 100, 15, 1); }, 16, {steps(100, pal(2, 15), 15, -1)}},
    // Rows tile, palette = tile index in the column: colour = index x 16 + row.
    {"row_of_first_tile",
     [] {
         put_sprite(0, 100, 16, 2);
         put_column(0, tile_rows);
     },
     21,
     {run(100, 16, pal(0, 5))}},
    {"row_of_second_tile",
     [] {
         put_sprite(0, 100, 16, 2);
         put_column(0, tile_rows);
     },
     37,
     {run(100, 16, pal(1, 5))}},
    {"vertical_flip_turns_rows_of_the_tile",
     [] {
         // The flip turns the rows inside a tile but keeps the order of the tiles: 21 lines down
         // is still tile 1, and row 5 becomes 15 - 5 = 10.
         put_sprite(0, 100, 16, 2);
         put_column(0, tile_rows, 2);
     },
     37,
     {run(100, 16, pal(1, 10))}},
    {"last_covered_line",
     [] {
         put_sprite(0, 100, 16, 1);
         put_column(0, tile_rows);
     },
     31,
     {run(100, 16, pal(0, 15))}},
    {"line_below_the_sprite",
     [] {
         put_sprite(0, 100, 16, 1);
         put_column(0, tile_rows);
     },
     32,
     {}},
    {"line_above_the_sprite",
     [] {
         // One line above the top the distance is (16 - 17) & 511 = 511, far beyond the 16 covered
         // lines.
         put_sprite(0, 100, 17, 1);
         put_column(0, tile_rows);
     },
     16,
     {}},
    {"top_wraps_at_512",
     [] {
         // The distance from the top is taken modulo 512: (16 - 500) & 511 = 28, which is tile 1
         // row 12.
         put_sprite(0, 100, 500, 2);
         put_column(0, tile_rows);
     },
     16,
     {run(100, 16, pal(1, 12))}},
    {"wrapped_sprite_ends",
     [] {
         put_sprite(0, 100, 500, 2);
         put_column(0, tile_rows);
     },
     20,
     {}},
    // vs 127 shows every second row: line 20 of the sprite is source line 40.
    {"vertical_shrink",
     [] {
         put_sprite(0, 100, 16, 2, 15, 127);
         put_column(0, tile_rows);
     },
     36,
     {run(100, 16, pal(2, 8))}},
    {"vertical_shrink_last_line",
     [] {
         put_sprite(0, 100, 16, 2, 15, 127);
         put_column(0, tile_rows);
     },
     47,
     {run(100, 16, pal(3, 14))}},
    {"coverage_does_not_depend_on_vs",
     [] {
         // Height alone decides coverage: two tiles end after 32 lines, although vs 127 still has
         // source lines left to show.
         put_sprite(0, 100, 16, 2, 15, 127);
         put_column(0, tile_rows);
     },
     48,
     {}},
    {"vs_zero",
     [] {
         // With vs 0 a single source line is available, so the second line down is already past
         // the end and shows tile 15 row 15.
         put_sprite(0, 100, 16, 2, 15, 0);
         put_column(0, tile_rows);
     },
     17,
     {run(100, 16, pal(15, 15))}},
    // Height 32, top 212: line 16 is 316 lines down, in the mirrored lower half:
    // u = 255 - 60 = 195, tile 12 row 3 mirrored to tile 19 row 12.
    {"lower_half_mirrors_the_column",
     [] {
         put_sprite(0, 100, 212, 32);
         put_column(0, tile_rows);
     },
     16,
     {run(100, 16, pal(19, 12))}},
    // 500 lines down: u = 255 - 244 = 11, tile 0 row 11 mirrored to tile 31 row 4.
    {"height_32_reaches_the_end_of_the_column",
     [] {
         put_sprite(0, 100, 212, 32);
         put_column(0, tile_rows);
     },
     200,
     {run(100, 16, pal(31, 4))}},
    {"height_32_covers_every_line",
     [] {
         put_sprite(0, 100, 212, 32);
         put_column(0, tile_rows);
     },
     239,
     {run(100, 16, pal(1, 11))}},
    // Height 40 with vs 31 loops every 64 lines, the second half mirrored.
    {"looping_column_first_half",
     [] {
         // 71 lines down is 7 after the loop of 64. At vs 31 a line steps 8 source lines, so 7 x 8
         // = 56: tile 3 row 8.
         put_sprite(0, 100, 16, 40, 15, 31);
         put_column(0, tile_rows);
     },
     16 + 71,
     {run(100, 16, pal(3, 8))}},
    {"looping_column_mirrored_half",
     [] {
         put_sprite(0, 100, 16, 40, 15, 31);
         put_column(0, tile_rows);
     },
     16 + 40,
     {run(100, 16, pal(20, 7))}},
    {"looping_column_covers_lines_above_top",
     [] {
         // A looping column has no end, so lines above the top are covered too. Here (16 - 100) &
         // 511 = 428, which is 44 in the loop: 63 - 44 = 19, 19 x 8 = 152, tile 9 row 8, mirrored
         // to tile 22 row 7.
         put_sprite(0, 100, 100, 40, 15, 31);
         put_column(0, tile_rows);
     },
     16,
     {run(100, 16, pal(22, 7))}},
    // Height 32 does not loop: line 40 of the column is source line 320, past
    // the table's last line for vs 31 (tile 15 row 15).
    {"height_32_does_not_loop",
     [] {
         put_sprite(0, 100, 16, 32, 15, 31);
         put_column(0, tile_rows);
     },
     16 + 40,
     {run(100, 16, pal(15, 15))}},
    {"shrink_0_draws_pixel_8", [] { ramp_at(0, 100, 0); }, 16, {run(100, 1, pal(2, 8))}},
    {"shrink_0_flipped_draws_pixel_7", [] { ramp_at(0, 100, 0, 1); }, 16, {run(100, 1, pal(2, 7))}},
    {"shrink_3", [] { ramp_at(0, 100, 3); }, 16, {seq(100, {pal(2, 2), pal(2, 4), pal(2, 8), pal(2, 12)})}},
    {"shrink_7", [] { ramp_at(0, 100, 7); }, 16, {steps(101, pal(2, 2), 7, 2)}},
    {"shrink_10_flipped",
     [] { ramp_at(0, 100, 10, 1); },
     16,
     {seq(100, {pal(2, 15), pal(2, 13), pal(2, 12), pal(2, 11), pal(2, 9), pal(2, 7), pal(2, 6), pal(2, 5),
                pal(2, 3), pal(2, 1)})}},
    {"shrink_14", [] { ramp_at(0, 100, 14); }, 16, {steps(101, pal(2, 1), 4, 1), steps(105, pal(2, 6), 10, 1)}},
    // The chained sprite starts right after the head's 8 drawn pixels.
    {"chain_closes_up_after_shrink",
     [] {
         ramp_at(0, 100, 7);
         put_chained(1, 15);
         put_tile(1, 0, tile_ramp, 0x301);
     },
     16,
     {steps(101, pal(2, 2), 7, 2), steps(108, pal(3, 15), 15, -1)}},
    {"chain_after_shrink_0",
     [] {
         ramp_at(0, 100, 0);
         put_chained(1, 0);
         put_tile(1, 0, tile_ramp, 0x300);
     },
     16,
     {seq(100, {pal(2, 8), pal(3, 8)})}},
    {"chained_sprite_uses_head_column",
     [] {
         put_sprite(0, 100, 16, 2);
         put_column(0, tile_rows);
         put_chained(1, 15, 300, 1, 0);
         put_column(1, tile_rows);
     },
     21,
     {run(100, 32, pal(0, 5))}},
    {"chained_sprite_0_draws_nothing",
     [] {
         // With the chain bit set, sprite 0 has no head before it to take a height from. Sprite 1
         // continues the same chain and stays empty as well.
         put_sprite(0, 100, 16, 1);
         vram[0x8200] |= 0x40;
         put_tile(0, 0, 8, 0);
         put_chained(1);
         put_tile(1, 0, 8, 0);
     },
     16,
     {}},
    // Head at 300, then 316 (right edge), 332-492 parked, 508 (wraps to 0).
    {"chain_through_parked_range_wraps",
     [] {
         // Palette 4 marks the head and palette 5 the chained sprites, so the spans show which
         // sprite drew them. Sprite 13 lands at 300 + 13 x 16 = 508, and its pixels 4 to 15 fall
         // on x 0 to 11.
         put_sprite(0, 300, 16, 1);
         put_tile(0, 0, tile_ramp, 0x400);
         for (int j = 1; j <= 13; ++j) {
             put_chained(j);
             put_tile(j, 0, tile_ramp, 0x500);
         }
     },
     16,
     {steps(0, pal(5, 4), 12, 1), steps(301, pal(4, 1), 15, 1), steps(317, pal(5, 1), 3, 1)}},
    {"x_500_wraps_to_the_left_edge", [] { ramp_at(0, 500); }, 16, {steps(0, pal(2, 12), 4, 1)}},
    {"x_511", [] { ramp_at(0, 511); }, 16, {steps(0, pal(2, 1), 15, 1)}},
    {"x_497_draws_last_pixel", [] { ramp_at(0, 497); }, 16, {run(0, 1, pal(2, 15))}},
    {"x_310_clipped_at_right_edge", [] { ramp_at(0, 310); }, 16, {steps(311, pal(2, 1), 9, 1)}},
    {"x_319_flipped", [] { ramp_at(0, 319, 15, 1); }, 16, {run(319, 1, pal(2, 15))}},
    {"x_320_parked", [] { ramp_at(0, 320); }, 16, {}},
    {"x_496_parked", [] { ramp_at(0, 496); }, 16, {}},
    {"96_parked_sprites_hide_later_ones",
     [] {
         park(0, 96);
         ramp_at(96, 100);
     },
     16,
     {}},
    {"95_parked_sprites_leave_room",
     [] {
         park(0, 95);
         ramp_at(95, 100);
     },
     16,
     {steps(101, pal(2, 1), 15, 1)}},
    {"drawn_sprites_count_toward_the_limit",
     [] {
         // The transparent tile leaves no pixels, yet these 96 sprites cover the line and use up
         // the limit.
         for (int j = 0; j < 96; ++j) {
             put_sprite(j, 0, 16, 1);
             put_tile(j, 0, tile_clear, 0);
         }
         ramp_at(96, 100);
     },
     16,
     {}},
    {"the_96th_is_drawn_the_97th_is_not",
     [] {
         // Sprite 95 takes the last of 96 slots. Sprite 96 stands apart at x 200, so drawing it
         // would add a visible second ramp.
         park(0, 95);
         ramp_at(95, 100);
         ramp_at(96, 200);
     },
     16,
     {steps(101, pal(2, 1), 15, 1)}},
    {"sprites_off_the_line_do_not_count",
     [] {
         park(0, 200, 100);
         ramp_at(200, 100);
     },
     16,
     {steps(101, pal(2, 1), 15, 1)}},
    {"height_zero_does_not_count",
     [] {
         for (int j = 0; j < 200; ++j) {
             put_sprite(j, 0, 16, 0);
             put_tile(j, 0, 8, 0);
         }
         ramp_at(200, 100);
     },
     16,
     {steps(101, pal(2, 1), 15, 1)}},
    {"last_sprite_380_is_examined", [] { ramp_at(380, 100); }, 16, {steps(101, pal(2, 1), 15, 1)}},
    // anim_counter 13: bit 3 puts 5 in the low 3 bits, bit 2 puts 1 in the low 2.
    {"animation_three_bits",
     [] {
         // Tile 8 with its low three bits replaced by 13 & 7 = 5 is tile 13, a solid tile whose
         // colour equals its number.
         anim_counter = 13;
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 8, 8);
     },
     16,
     {run(100, 16, 13)}},
    {"animation_two_bits",
     [] {
         anim_counter = 13;
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 8, 4);
     },
     16,
     {run(100, 16, 9)}},
    {"animation_three_bits_win",
     [] {
         anim_counter = 13;
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 8, 12);
     },
     16,
     {run(100, 16, 13)}},
    {"animation_two_bits_keep_bit_2",
     [] {
         // Tile 15 loses just its low two bits: 12 from the upper bits plus 13 & 3 = 1 gives 13.
         // Replacing three bits would give 13 as well, so the two-bit case above is what tells the
         // modes apart.
         anim_counter = 13;
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 15, 4);
     },
     16,
     {run(100, 16, 13)}},
    {"no_animation_without_bits",
     [] {
         anim_counter = 13;
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 8, 0);
     },
     16,
     {run(100, 16, 8)}},
    {"tile_number_masked",
     [] {
         // The tile mask is 31 here, so 0x21 becomes tile 1, the ramp.
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 0x21, 0x200);
     },
     16,
     {steps(101, pal(2, 1), 15, 1)}},
    {"high_tile_bits_masked",
     [] {
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 0x10009, 0);
     },
     16,
     {run(100, 16, 9)}},
    {"masked_number_past_the_tiles_draws_nothing",
     [] {
         // 25 and 31 pass the mask unchanged but lie beyond the loaded tiles, so masking alone
         // does not guarantee that a tile exists.
         put_sprite(0, 100, 16, 1);
         put_tile(0, 0, 25, 0);
         put_sprite(1, 200, 16, 1);
         put_tile(1, 0, 31, 0);
     },
     16,
     {}},
    {"bank_1_colours_and_backdrop",
     [] {
         set_palette_bank(1);
         ramp_at(0, 100);
     },
     16,
     {steps(101, pal(2, 1), 15, 1)},
     1},
};

class SpriteRender : public row_case_test {};

// Shared by both suites, so that a case is judged alike on whichever row path is in use.
void expect_case_drawn(const row_case& c) {
    c.build();
    // One extra word after the row holds a marker that a write past x 319 would change.
    uint32_t pixels[screen_width + 1];
    pixels[screen_width] = 0x5A5A5A5A;
    render_line(c.line - 16, pixels);
    expect_row(pixels, c.expected, c.bank);
    EXPECT_EQ(pixels[screen_width], 0x5A5A5A5Au) << "wrote past the row";
}

TEST_P(SpriteRender, DrawsExpectedRow) { expect_case_drawn(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SpriteRender, ::testing::ValuesIn(sprite_cases), row_case_name);

class SpriteRenderOnPath : public row_case_on_path_test {};

TEST_P(SpriteRenderOnPath, DrawsExpectedRow) { expect_case_drawn(std::get<0>(GetParam())); }

// Pairs each case with each available path, the plain loop included. The case is element 0 of the
// tuple.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteRenderOnPath,
                         ::testing::Combine(::testing::ValuesIn(sprite_cases),
                                            ::testing::ValuesIn(available_row_paths())),
                         row_case_path_name);

class SpriteFrame : public ::testing::Test {
  protected:
    void SetUp() override { render_world_setup(); }
    void TearDown() override { render_world_teardown(); }
};

TEST_F(SpriteFrame, EmptyVramAfterStartUpIsTheStartUpColour) {
    // Fresh colours: the palette words are not written after video_init.
    for (auto& bank : palette_bgra)
        for (uint32_t& color : bank) color = 0xFF040404;
    uint32_t pixels[screen_width];
    for (int row = 0; row < screen_height; ++row) {
        render_line(row, pixels);
        for (uint32_t p : pixels) ASSERT_EQ(p, 0xFF040404u) << "row " << row;
    }
}

TEST_F(SpriteFrame, RowShowsLineSixteenLower) {
    put_sprite(0, 100, 100, 1);
    put_column(0, tile_rows);
    uint32_t pixels[screen_width];
    for (int row = 0; row < screen_height; ++row) {
        render_line(row, pixels);
        int line = row + 16;
        bool covered = line >= 100 && line < 116;
        // Row 0 of the rows tile is transparent.
        std::vector<span> expected;
        if (covered && line > 100) expected.push_back(run(100, 16, line - 100));
        SCOPED_TRACE(testing::Message() << "row " << row);
        expect_row(pixels, expected, 0);
    }
}

TEST_F(SpriteFrame, TileNumberBits16To19ComeFromTheAttributes) {
    // A tile set large enough for 17-bit numbers.
    constexpr uint64_t tiles = 0x20000;
    // The old tile set is released before the pointer is replaced. The new one comes from calloc,
    // so it can be released by std::free in the same way, and its zeroed tiles are transparent.
    std::free(sprite_pixels);
    sprite_pixels = static_cast<uint8_t*>(std::calloc(tiles, 256));
    ASSERT_NE(sprite_pixels, nullptr);
    sprite_tile_count = tiles;
    // A tile takes 256 bytes, one per pixel. The two filled tiles differ in number bit 16 alone,
    // so losing that bit would show colour 4 instead of 3.
    std::fill_n(sprite_pixels + 0x10009 * 256, 256, 3);
    std::fill_n(sprite_pixels + 0x00009 * 256, 256, 4);
    // With mask 0x1FFFF, 0x30009 becomes 0x10009 and 0xE0009 becomes 0x00009.
    const struct {
        uint32_t mask;
        uint32_t number;
        int color; // -1: nothing drawn
    } cases[] = {
        {0x1FFFF, 0x10009, 3},
        {0x1FFFF, 0x00009, 4},
        {0x1FFFF, 0x30009, 3},
        {0x1FFFF, 0xE0009, 4},
        // A mask wider than the tile set: numbers with bits 17-19 set have no tile.
        {0xFFFFF, 0x10009, 3},
        {0xFFFFF, 0x80009, -1},
        {0xFFFFF, 0x40009, -1},
        {0xFFFFF, 0x20009, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask << " number 0x" << c.number);
        sprite_tile_mask = c.mask;
        put_sprite(0, 100, 16, 1);
        put_tile(0, 0, c.number, 0);
        uint32_t pixels[screen_width];
        render_line(0, pixels);
        if (c.color < 0) {
            expect_row(pixels, {}, 0);
        } else {
            expect_row(pixels, {run(100, 16, c.color)}, 0);
        }
    }
}

TEST_F(SpriteFrame, EmptyTileSetDrawsNoSprite) {
    // The single element gives data() a real address, while the size passed on is 0.
    std::vector<uint8_t> none(1, 0);
    convert_sprite_tiles(none.data(), 0);
    ASSERT_EQ(sprite_tile_mask, 0u);
    put_sprite(0, 100, 16, 1);
    // With mask 0 the number becomes 0, and even tile 0 does not exist in an empty set.
    put_tile(0, 0, tile_ramp, 0);
    uint32_t pixels[screen_width];
    render_line(0, pixels);
    expect_row(pixels, {}, 0);
}

// The table in code matches the pictures of the shrink rows, pixel 0 first.
TEST(SpriteShrinkMasks, MatchThePictures) {
    // Row hs has hs + 1 marks, the drawn width, and keeps all marks of the row before it while
    // adding one.
    const char* rows[16] = {
        "........x.......", "....x...x.......", "....x...x...x...", "..x.x...x...x...",
        "..x.x...x...x.x.", "..x.x.x.x...x.x.", "..x.x.x.x.x.x.x.", "x.x.x.x.x.x.x.x.",
        "x.x.x.x.xxx.x.x.", "x.xxx.x.xxx.x.x.", "x.xxx.x.xxx.x.xx", "x.xxx.xxxxx.x.xx",
        "x.xxx.xxxxx.xxxx", "xxxxx.xxxxx.xxxx", "xxxxx.xxxxxxxxxx", "xxxxxxxxxxxxxxxx",
    };
    for (int hs = 0; hs < 16; ++hs)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(sprite_shrink_masks[hs][k], rows[hs][k] == 'x' ? 1 : 0)
                << "hs " << hs << " pixel " << k;
}

} // namespace
