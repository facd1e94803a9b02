// The wide row paths draw exactly what the plain loop draws: single sprite
// rows of every width, flip and position, and whole frames of random sprites,
// fix layers and palettes, compared pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/row_path.h"
#include "machine/video/sprite_rows.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "tests/video/render_fixture.h"

namespace {

uint64_t random_state;

uint32_t random_u32() {
    random_state ^= random_state << 13;
    random_state ^= random_state >> 7;
    random_state ^= random_state << 17;
    return static_cast<uint32_t>(random_state >> 16);
}

uint32_t random_in(uint32_t low, uint32_t high) { return low + random_u32() % (high - low + 1); }

bool one_in(uint32_t n) { return random_u32() % n == 0; }

// The wide paths this processor has.
std::vector<row_path> wide_paths() {
    std::vector<row_path> paths = available_row_paths();
    paths.erase(paths.begin());
    return paths;
}

std::string path_name(const testing::TestParamInfo<row_path>& info) { return row_path_name(info.param); }

// Guard pixels on both sides of the 320 of a line: a row that wraps or
// passes the edge must write none of them.
constexpr int guard = 32;
constexpr uint32_t guard_value = 0x5A5A5A5A;

struct guarded_line {
    uint32_t words[guard + screen_width + guard];
    uint32_t* pixels() { return words + guard; }
};

void fill_guards(guarded_line& line) {
    std::fill_n(line.words, guard, guard_value);
    std::fill_n(line.words + guard + screen_width, guard, guard_value);
}

bool guards_intact(const guarded_line& line) {
    for (int n = 0; n < guard; ++n)
        if (line.words[n] != guard_value || line.words[guard + screen_width + n] != guard_value) return false;
    return true;
}

// The shrink orders as the row contract gives them: source index of each
// drawn pixel, 0x80 after the last.
struct row_order {
    uint8_t index[16];
};

row_order order_for(int hs, bool flip) {
    row_order order;
    std::fill_n(order.index, 16, 0x80);
    int n = 0;
    for (int k = 0; k < 16; ++k)
        if (sprite_shrink_masks[hs][k]) order.index[n++] = static_cast<uint8_t>(flip ? 15 - k : k);
    return order;
}

// ---------------------------------------------------------------------------
// Single rows.

class SpriteRowsDirect : public ::testing::TestWithParam<row_path> {
  protected:
    void SetUp() override { start_path = row_path_in_use(); }
    void TearDown() override { use_row_path(start_path); }
    row_path start_path;
};

TEST_P(SpriteRowsDirect, RowsMatchThePlainLoop) {
    ASSERT_TRUE(use_row_path(GetParam()));
    random_state = 0x243F6A8885A308D3;
    std::vector<row_order> orders;
    for (int hs = 0; hs < 16; ++hs)
        for (int flip = 0; flip < 2; ++flip) orders.push_back(order_for(hs, flip));
    // Rows with no transparent pixel, with some, and with only transparent ones.
    std::vector<uint8_t> tiles(64 * 16);
    for (size_t n = 0; n < tiles.size(); ++n) {
        int kind = static_cast<int>(n / 16) % 4;
        uint32_t index = random_u32() & 0xF;
        tiles[n] = static_cast<uint8_t>(kind == 0 ? (index | 1) : kind == 3 ? 0 : index);
    }
    std::vector<uint32_t> colors(4096);
    for (uint32_t& c : colors) c = random_u32() | 1;

    for (int round = 0; round < 4000; ++round) {
        sprite_draw draws[8];
        int count = static_cast<int>(random_in(1, 8));
        for (int n = 0; n < count; ++n) {
            sprite_draw& d = draws[n];
            d.source = tiles.data() + 16 * random_in(0, 63);
            d.colors = colors.data() + 16 * random_in(0, 255);
            uint32_t hs = random_in(0, 15);
            d.order = orders[hs * 2 + random_in(0, 1)].index;
            d.width = hs + 1;
            // The positions the column walk hands over: on screen (often
            // near the right edge) or left of it, wrapping at 512.
            switch (random_in(0, 3)) {
            case 0: d.x = random_in(0, 319); break;
            case 1: d.x = random_in(296, 319); break;
            case 2: d.x = random_in(497, 511); break;
            default: d.x = random_in(0, 20); break;
            }
        }
        guarded_line wide, plain;
        fill_guards(wide);
        fill_guards(plain);
        for (int x = 0; x < screen_width; ++x) wide.pixels()[x] = plain.pixels()[x] = random_u32();
        draw_sprite_rows(draws, count, wide.pixels());
        draw_sprite_rows_scalar(draws, count, plain.pixels());
        ASSERT_TRUE(guards_intact(wide)) << "round " << round << ": wrote outside the line";
        ASSERT_TRUE(guards_intact(plain)) << "round " << round << ": the plain loop wrote outside the line";
        for (int x = 0; x < screen_width; ++x)
            ASSERT_EQ(wide.pixels()[x], plain.pixels()[x]) << "round " << round << " x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SpriteRowsDirect, ::testing::ValuesIn(wide_paths()), path_name);

// ---------------------------------------------------------------------------
// Whole frames.

constexpr uint64_t random_tiles = 300; // mask 511: numbers 300-511 have no tile

void load_random_tiles() {
    std::vector<uint8_t> image(random_tiles * 128);
    for (size_t t = 0; t < random_tiles; ++t) {
        // Some tiles blank, some fully opaque, most about a third transparent.
        uint32_t kind = random_u32() % 8;
        for (size_t i = 0; i < 128; i += 4) {
            uint32_t opaque = kind == 0 ? 0 : kind == 1 ? ~0u : random_u32() | random_u32();
            uint32_t bits = kind == 1 ? random_u32() | 0x01010101 : random_u32();
            for (int b = 0; b < 4; ++b)
                image[t * 128 + i + b] = static_cast<uint8_t>((bits >> (8 * b)) & (opaque >> (8 * b)));
        }
    }
    convert_sprite_tiles(image.data(), image.size());
}

void load_random_palettes() {
    for (int bank = 0; bank < 2; ++bank) {
        set_palette_bank(bank);
        for (uint32_t i = 0; i < 4096; ++i)
            palette_write(0x400000 + 2 * i, static_cast<uint16_t>(random_u32()));
    }
}

// Every sprite: a column of random tiles (flips, animation, both high
// number bits), random shrinks, and heights and positions that reach the
// line limit, loop, wrap at 512, cross the right edge or park.
void build_random_vram(uint32_t busy) {
    for (int sprite = 0; sprite < 381; ++sprite) {
        for (int i = 0; i < 32; ++i) {
            uint32_t number = random_u32() & 0xFFFFF;
            if (!one_in(4)) number &= 0x1FF;
            put_tile(sprite, i, number, static_cast<uint16_t>(random_u32() & 0xFF0F));
        }
        uint32_t hs = random_in(0, 15);
        uint32_t vs = one_in(3) ? 255 : random_in(0, 255);
        uint32_t top = random_in(0, 511);
        uint32_t height = one_in(8) ? random_in(33, 63) : one_in(10) ? 0 : random_in(1, busy);
        uint32_t x;
        switch (random_in(0, 5)) {
        case 0: x = random_in(300, 319); break;
        case 1: x = random_in(497, 511); break;
        case 2: x = random_in(320, 496); break;
        default: x = random_in(0, 319); break;
        }
        if (sprite > 0 && one_in(3)) {
            put_chained(sprite, static_cast<int>(hs), static_cast<int>(top), static_cast<int>(height & 0x3F),
                        static_cast<int>(vs));
        } else {
            put_sprite(sprite, static_cast<int>(x), static_cast<int>(top), static_cast<int>(height),
                       static_cast<int>(hs), static_cast<int>(vs));
        }
    }
}

// The most sprites covering one visible line, by the renderer's rule: a
// chained sprite takes its head's top and height.
int most_covering_sprites() {
    int most = 0;
    for (uint32_t line = 16; line < 240; ++line) {
        int covering = 0;
        uint32_t top = 0, height = 0;
        for (int j = 0; j < 381; ++j) {
            uint32_t v = vram[0x8200 + j];
            if (!(v & 0x40)) {
                top = (512 - (v >> 7)) & 0x1FF;
                height = v & 0x3F;
            }
            covering += ((line - top) & 0x1FF) < std::min(height, 32u) * 16;
        }
        most = std::max(most, covering);
    }
    return most;
}

// Random fix tiles in both sources (blank, opaque and mixed rows) and a
// random map with its bank words.
void load_random_fix_tiles() {
    auto fill = [](uint8_t* tiles, uint64_t count) {
        for (uint64_t n = 0; n < count * 8; ++n) {
            uint32_t kind = random_u32() % 4;
            for (int k = 0; k < 8; ++k) {
                uint32_t index = random_u32() & 0xF;
                tiles[n * 8 + k] = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? index | 1 : index);
            }
        }
    };
    fill(fix_pixels_cart, test_cart_fix_tiles);
    fill(fix_pixels_system, 4096);
}

void build_random_fix_layer() {
    for (int word = 0x7000; word < 0x7600; ++word) vram[word] = static_cast<uint16_t>(random_u32());
    set_fix_source(static_cast<int32_t>(random_u32() & 1));
    fix_banking = static_cast<int32_t>(random_u32() & 1);
    fix_bank_type = one_in(4) ? 2 : 1;
    fix_tile_count = one_in(3) ? random_in(1, test_cart_fix_tiles) : test_cart_fix_tiles;
}

struct palette_state {
    uint16_t words[2][4096];
    uint32_t colors[2][4096];
    int32_t bank;
};

palette_state save_palettes() {
    palette_state s;
    std::memcpy(s.words, palette_ram, sizeof s.words);
    std::memcpy(s.colors, palette_bgra, sizeof s.colors);
    s.bank = palette_bank;
    return s;
}

void restore_palettes(const palette_state& s) {
    std::memcpy(palette_ram, s.words, sizeof s.words);
    std::memcpy(palette_bgra, s.colors, sizeof s.colors);
    set_palette_bank(s.bank);
}

// A frame on the path in use, with palette writes and bank switches
// between lines drawn from `seed`.
std::vector<uint32_t> render_random_frame(uint64_t seed, bool& guards_ok) {
    uint64_t saved = random_state;
    random_state = seed;
    std::vector<uint32_t> frame(screen_width * screen_height);
    guards_ok = true;
    for (int row = 0; row < screen_height; ++row) {
        if (one_in(4)) {
            int writes = static_cast<int>(random_in(1, 64));
            for (int w = 0; w < writes; ++w)
                palette_write(0x400000 + 2 * random_in(0, 4095), static_cast<uint16_t>(random_u32()));
        }
        if (one_in(40)) set_palette_bank(palette_bank ^ 1);
        guarded_line line;
        fill_guards(line);
        render_line(row, line.pixels());
        guards_ok = guards_ok && guards_intact(line);
        std::copy_n(line.pixels(), screen_width, frame.begin() + row * screen_width);
    }
    random_state = saved;
    return frame;
}

class RowPathFrames : public ::testing::TestWithParam<row_path> {
  protected:
    void SetUp() override {
        start_path = row_path_in_use();
        render_world_setup();
    }
    void TearDown() override {
        render_world_teardown();
        use_row_path(start_path);
    }
    row_path start_path;
};

TEST_P(RowPathFrames, RandomFramesMatchThePlainLoop) {
    random_state = 0x13198A2E03707344;
    load_random_tiles();
    ASSERT_EQ(sprite_tile_mask, 511u);
    load_random_fix_tiles();
    for (int state = 0; state < 60; ++state) {
        SCOPED_TRACE(testing::Message() << "state " << state);
        load_random_palettes();
        set_palette_bank(static_cast<int32_t>(random_u32() & 1));
        anim_counter = static_cast<uint8_t>(random_u32());
        // From sparse pictures to ones that reach the limit on most lines.
        build_random_vram(state % 3 == 0 ? 4 : state % 3 == 1 ? 16 : 32);
        build_random_fix_layer();
        if (state % 3 == 2) {
            ASSERT_GT(most_covering_sprites(), 96) << "the busy picture stays under the limit";
        }
        uint64_t seed = (static_cast<uint64_t>(random_u32()) << 32 | random_u32()) | 1;
        palette_state start = save_palettes();

        ASSERT_TRUE(use_row_path(row_path::scalar));
        bool plain_guards = false;
        std::vector<uint32_t> plain = render_random_frame(seed, plain_guards);
        restore_palettes(start);
        ASSERT_TRUE(use_row_path(GetParam()));
        bool wide_guards = false;
        std::vector<uint32_t> wide = render_random_frame(seed, wide_guards);
        restore_palettes(start);

        ASSERT_TRUE(plain_guards) << "the plain loop wrote outside a line";
        // Sprites were drawn, not just the backdrop.
        std::vector<uint32_t> colours = plain;
        std::sort(colours.begin(), colours.end());
        ASSERT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 200);
        ASSERT_TRUE(wide_guards) << "wrote outside a line";
        for (size_t n = 0; n < plain.size(); ++n)
            ASSERT_EQ(wide[n], plain[n]) << "row " << n / screen_width << " x " << n % screen_width;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RowPathFrames, ::testing::ValuesIn(wide_paths()), path_name);

TEST(RowPath, StartsOnTheWidestPathTheProcessorHas) {
    std::vector<row_path> wide = wide_paths();
    row_path expected = wide.empty() ? row_path::scalar : wide.back();
    EXPECT_EQ(row_path_in_use(), expected);
}

} // namespace
