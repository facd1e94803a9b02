/*
 * Draws single lines holding fix cells and compares them with expected colour indices. Each table
 * entry fills VRAM and sets the tile source, limit or banking through its build function;
 * expect_case_drawn then renders the line and checks the whole row, backdrop included. The table
 * runs once on the row path in use and again on each available path. The fixtures rebuild the
 * video world around each case, so a build function may change globals without restoring them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/row_path.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "tests/video/render_fixture.h"

namespace {

// Sixteen colours per palette: pal(3, 1) is index 49.
constexpr int pal(int p, int c) { return p * 16 + c; }

// Bank words of map row 11 (read for map row 12, lines 96-103): all ones
// (no extra bits) except group 1 (columns 6-11), whose columns 6, 7 and 8
// get 0x3000, 0x1000 and 0x2000. Row 12's own words would add nothing.
void banked_row_12() {
    set_fix_source(0);
    for (int group = 0; group < 7; ++group) {
        vram[0x7500 + group * 32 + 11] = 0x0FFF;
        vram[0x7500 + group * 32 + 12] = 0x0FFF;
    }
    // Bank bits are stored inverted, two per column, with the group's first column in bits 10-11.
    // The low 12 bits 0x27F invert to 0xD80, which gives 3, 1, 2 for columns 6 to 8. Tile 5
    // becomes 0x3005, 0x1005 and 0x2005, whose colours modulo 15 are 8, 6 and 7.
    vram[0x7500 + 32 + 11] = 0xF27F;
    for (int c = 6; c <= 8; ++c) put_fix(c, 12, 5, 0);
}

// Solid tiles: cartridge tile t and system tile t (t > 2) have colour t % 15.
const row_case fix_cases[] = {
    {"system_ramp_over_backdrop", [] { put_fix(0, 2, 1, 3); }, 16, {steps(1, pal(3, 1), 7, 1)}},
    {"system_rows_pixel_row", [] { put_fix(39, 3, 2, 15); }, 29, {run(312, 8, pal(15, 6))}},
    {"map_row_follows_line", [] { put_fix(4, 12, 7, 1); }, 100, {run(32, 8, pal(1, 7))}},
    {"other_map_row_not_shown", [] { put_fix(4, 12, 7, 1); }, 95, {}},
    {"fix_covers_sprites",
     [] {
         // The solid sprite lies under the ramp cell. Ramp pixel 0 is transparent, so the sprite's
         // colour 8 shows at x = 0 and again from x = 8, where the cell ends.
         put_sprite(0, 0, 16, 1);
         put_tile(0, 0, 8, 0);
         put_fix(0, 2, 1, 3);
     },
     16,
     {run(0, 1, 8), steps(1, pal(3, 1), 7, 1), run(8, 8, 8)}},
    {"cartridge_source",
     [] {
         set_fix_source(0);
         fix_banking = 0;
         put_fix(5, 12, 20, 1);
     },
     100,
     {run(40, 8, pal(1, 5))}},
    {"cartridge_tile_at_limit_not_drawn",
     [] {
         set_fix_source(0);
         fix_banking = 0;
         // Valid tiles are now 0-99. Tile 100 leaves the sprite's colour 8 visible, while tile 99
         // still draws, as 99 % 15 = 9.
         fix_tile_count = 100;
         put_sprite(0, 40, 96, 1);
         put_tile(0, 0, 8, 0);
         put_fix(5, 12, 100, 0);
         put_fix(6, 12, 99, 0);
     },
     100,
     {run(40, 8, 8), run(48, 8, 9)}},
    {"bank_bits_from_row_above", banked_row_12, 100, {run(48, 8, 8), run(56, 8, 6), run(64, 8, 7)}},
    {"bank_bits_last_group",
     [] {
         set_fix_source(0);
         for (int group = 0; group < 7; ++group) vram[0x7500 + group * 32 + 11] = 0x0FFF;
         // The last group starts at column 36. 0xF9F inverts to 0x060, so column 38 gets bank 1
         // from bits 6-7 and column 39 gets bank 2 from bits 4-5.
         vram[0x7500 + 6 * 32 + 11] = 0x0F9F;
         put_fix(38, 12, 5, 0);
         put_fix(39, 12, 5, 0);
     },
     100,
     {run(304, 8, 6), run(312, 8, 7)}},
    {"banked_tile_past_limit_not_drawn",
     [] {
         banked_row_12();
         // Tiles 0x3005 and 0x2005 now lie past the limit, so just column 7 with tile 0x1005
         // remains.
         fix_tile_count = 0x2000;
     },
     100,
     {run(56, 8, 6)}},
    {"bank_bits_ignored_for_type_2",
     [] {
         banked_row_12();
         fix_bank_type = 2;
     },
     100,
     {run(48, 24, 5)}},
    {"bank_bits_ignored_without_banking",
     [] {
         banked_row_12();
         fix_banking = 0;
     },
     100,
     {run(48, 24, 5)}},
    {"bank_bits_ignored_for_system_tiles",
     [] {
         banked_row_12();
         set_fix_source(1);
     },
     100,
     {run(48, 24, 5)}},
    {"bank_1_colours",
     [] {
         set_palette_bank(1);
         put_fix(0, 2, 1, 3);
     },
     16,
     {steps(1, pal(3, 1), 7, 1)},
     1},
};

class FixRender : public row_case_test {};

void expect_case_drawn(const row_case& c) {
    // Checked before build runs, because some cases change these two settings and the expected
    // colours of the others depend on them.
    ASSERT_EQ(fix_banking, 1);
    ASSERT_EQ(fix_bank_type, 1);
    c.build();
    uint32_t pixels[screen_width];
    render_line(c.line - 16, pixels);
    expect_row(pixels, c.expected, c.bank);
}

TEST_P(FixRender, DrawsExpectedRow) { expect_case_drawn(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, FixRender, ::testing::ValuesIn(fix_cases), row_case_name);

class FixRenderOnPath : public row_case_on_path_test {};

TEST_P(FixRenderOnPath, DrawsExpectedRow) { expect_case_drawn(std::get<0>(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Cases, FixRenderOnPath,
                         ::testing::Combine(::testing::ValuesIn(fix_cases),
                                            ::testing::ValuesIn(available_row_paths())),
                         row_case_path_name);

class FixLine : public ::testing::Test {
  protected:
    void SetUp() override { render_world_setup(); }
    void TearDown() override { render_world_teardown(); }
};

// Map row 0 takes its bank bits from row 31.
TEST_F(FixLine, MapRowZeroReadsBankBitsOfRow31) {
    set_fix_source(0);
    for (int group = 0; group < 7; ++group) vram[0x7500 + group * 32 + 31] = 0x0FFF;
    vram[0x7500 + 31] = 0x0BFF; // column 0: bits 10-11 = 2, inverted 1
    put_fix(0, 0, 5, 0);
    uint32_t pixels[screen_width];
    std::fill_n(pixels, screen_width, palette_bgra[0][4095]);
    render_fix_line(3, pixels);
    expect_row(pixels, {run(0, 8, 6)}, 0);
}

} // namespace
