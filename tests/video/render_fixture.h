// A small video world for the renderer tests: a few recognisable tiles, a
// simple zoom table, distinct colours, and helpers that place sprites and
// fix cells in VRAM and compare a drawn row with expected colour indices.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "machine/video/row_path.h"

// Sprite tiles (decoded, 20 of them, so the tile mask is 31).
constexpr uint32_t tile_clear = 0; // all transparent
constexpr uint32_t tile_ramp = 1;  // pixel k of every row = k
constexpr uint32_t tile_rows = 2;  // every pixel of row r = r
// Tiles 8-15 are solid in colour 8-15; tiles 3-7 and 16-19 are solid 1.
constexpr uint64_t test_sprite_tiles = 20;

// Cartridge fix tiles: 16,384, tile t solid in colour t % 15 (0 transparent).
// System fix tiles: 1 = ramp (pixel k = k), 2 = rows (row r = r + 1), any
// other tile t solid in colour t % 15.
constexpr uint64_t test_cart_fix_tiles = 16384;

// Palette: bank 0 index i holds the word i, bank 1 the word i | 0x8000, so
// every index of both banks has a colour of its own.

// zoom_table[vs][u] = min(255, u x 256 / (vs + 1)): row 255 is the identity.

void render_world_setup();
void render_world_teardown();

// Places a sprite head: x, top line (0-511), height in tiles, shrinks.
// put_sprite and put_chained write the control words directly, so they tell
// the renderer through video_sprite_controls_changed.
void put_sprite(int sprite, int x, int top, int height, int hs = 15, int vs = 255);
// A sprite chained to the previous one, with its own horizontal shrink; the
// y bits and height given are stored but must be ignored.
void put_chained(int sprite, int hs = 15, int ignored_top = 123, int ignored_height = 5, int ignored_vs = 0);
// Tile i of a sprite's column: number (20 bits) and attribute bits 0-3 and 8-15.
void put_tile(int sprite, int i, uint32_t number, uint16_t attributes);
// The whole column: tile i = number with palette i, plus attribute flags.
void put_column(int sprite, uint32_t number, uint16_t flags = 0);
void put_fix(int column, int map_row, uint32_t tile, int palette);

struct span {
    int x;
    std::vector<int> indices; // colour indices from x on
};

span run(int x, int count, int index);
span seq(int x, std::vector<int> indices);
span steps(int x, int first, int count, int step);

// Compares 320 pixels with the spans over the backdrop (index 4095) of the bank.
void expect_row(const uint32_t* pixels, const std::vector<span>& spans, int bank);

// The row paths this processor has, the plain loop first.
std::vector<row_path> available_row_paths();

// One drawn line checked against its expected colour indices.
struct row_case {
    const char* name;
    void (*build)();
    int line; // video line 16-239
    std::vector<span> expected;
    int bank = 0;
};

// Let test listings show names rather than bytes.
inline void PrintTo(const row_case& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(row_path path, std::ostream* os) { *os << row_path_name(path); }

class row_case_test : public ::testing::TestWithParam<row_case> {
  protected:
    void SetUp() override { render_world_setup(); }
    void TearDown() override { render_world_teardown(); }
};

// The same cases on each row path the processor has, the plain loop included.
class row_case_on_path_test : public ::testing::TestWithParam<std::tuple<row_case, row_path>> {
  protected:
    void SetUp() override {
        start_path = row_path_in_use();
        render_world_setup();
        ASSERT_TRUE(use_row_path(std::get<1>(GetParam())));
    }
    void TearDown() override {
        render_world_teardown();
        use_row_path(start_path);
    }
    row_path start_path;
};

inline std::string row_case_name(const testing::TestParamInfo<row_case>& info) { return info.param.name; }
inline std::string row_case_path_name(const testing::TestParamInfo<std::tuple<row_case, row_path>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + row_path_name(std::get<1>(info.param));
}
