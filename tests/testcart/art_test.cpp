// The font, the zoom table and the scene layout that the cartridge is built from.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "testcart/tools/fix_art.h"
#include "testcart/tools/font.h"
#include "testcart/tools/scene_layout.h"
#include "testcart/tools/sprite_art.h"
#include "testcart/tools/zoom_table.h"

namespace {

using namespace testcart;

// Walks printable ASCII from 0x20 to 0x7E. The set is keyed on the whole row array, so a second
// character drawn with the same rows makes insert report false and names the repeat. Characters
// for which glyph_rows gives null are passed over and not counted.
TEST(Font, EveryGlyphIsDistinctSoScreenTextCanBeRead) {
    std::set<std::array<uint8_t, glyph_height>> seen;
    int count = 0;
    for (int c = 0x20; c < 0x7F; ++c) {
        // Lower-case letters stay out of both the distinctness check and the count, so the floor
        // of 37 is reached as 1 space + 10 digits + 26 capitals.
        if (c >= 'a' && c <= 'z') continue;
        if (const auto* rows = glyph_rows(static_cast<char>(c))) {
            EXPECT_TRUE(seen.insert(*rows).second) << "glyph of '" << static_cast<char>(c) << "' repeats";
            ++count;
        }
    }
    EXPECT_GE(count, 37); // space, digits, letters
}

// Joins the fixed strings of both programs into one and looks up each character, so a label edited
// to use an undrawn character fails here and not as a hole on the screen.
TEST(Font, EveryTextOfTheSceneHasGlyphs) {
    std::string all;
    for (const auto& t : cart_labels) all += t.text;
    for (const auto& t : system_lines) all += t.text;
    all += halt_message.text;
    for (auto m : bank_messages) all += m;
    // Values such as counters and the clock are not in the tables above, so the characters they
    // are written with are added by hand.
    all += "0123456789ABCDEF-: ";
    for (char c : all) EXPECT_NE(glyph_rows(c), nullptr) << "no glyph for '" << c << "'";
}

// Tile pixels are stored row by row, 8 to a row, so pixel (x, y) is at y * 8 + x. In the cartridge
// style the glyph is colour 1 with a shadow of colour 2; the system style uses colour 3 alone.
TEST(FixArt, CartridgeGlyphsHaveAShadowAndSystemGlyphsDoNot) {
    const auto cart = fix_tile(fix_style::cartridge, 'T');
    const auto sys = fix_tile(fix_style::system, 'T');
    // 'T' is a full bar on row 0 at columns 1-5.
    for (int x = 1; x <= 5; ++x) {
        EXPECT_EQ(cart[x], 1);
        EXPECT_EQ(sys[x], 3);
    }
    // Index 8 + 6 is row 1, column 6: one right of and one below the bar's last pixel at column 5.
    EXPECT_EQ(cart[8 + 6], 2); // below-right of the bar's end
    EXPECT_EQ(sys[8 + 6], 0);
    EXPECT_EQ(fix_tile(fix_style::cartridge, 0), fix_pixels{});
    EXPECT_EQ(fix_tile(fix_style::cartridge, ' '), fix_pixels{});
}

// The table is 256 blocks of 256 entries, one block for each shrink value vs. Within a block the
// source line may never step back nor pass vs.
TEST(ZoomTable, EachShrinkMapsItsLinesEvenlyOntoItsFirstSourceLines) {
    const auto table = build_zoom_table();
    ASSERT_EQ(table.size(), 65536u);
    for (int vs = 0; vs < 256; ++vs) {
        std::array<int, 256> uses{};
        int previous = 0;
        for (int u = 0; u < 256; ++u) {
            const int line = table[vs * 256 + u]; // tile << 4 | row is the source line itself
            // These two checks are fatal because line indexes uses just below, and a line beyond
            // vs would be counted but never looked at by the loop over the source lines.
            ASSERT_GE(line, previous) << "vs " << vs << " u " << u;
            ASSERT_LE(line, vs) << "vs " << vs << " u " << u;
            previous = line;
            ++uses[line];
        }
        // 256 lines over vs + 1 source lines: each used floor or ceil of the ratio.
        for (int line = 0; line <= vs; ++line) {
            EXPECT_GE(uses[line], 256 / (vs + 1)) << "vs " << vs << " line " << line;
            // For vs = 2 there are three source lines: 256 / 3 is 85 and 258 / 3 is 86, so each
            // must be used 85 or 86 times.
            EXPECT_LE(uses[line], (256 + vs) / (vs + 1)) << "vs " << vs << " line " << line;
        }
    }
    EXPECT_EQ(table[255 * 256 + 0x5A], 0x5A); // no shrink: identity
    EXPECT_EQ(table[127 * 256 + 0x5A], 0x2D); // half: each source line twice
}

// A chained sprite must come directly after the one it hangs on, both in the array and by index.
// The check for i > 0 is fatal because sprites[i - 1] is read next.
TEST(SceneLayout, SpritesAreDistinctInRangeAndChainsHaveAHead) {
    std::set<int> indices;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const auto& s = sprites[i];
        EXPECT_TRUE(indices.insert(s.index).second) << "sprite " << s.index << " twice";
        EXPECT_GE(s.index, 1);
        EXPECT_LE(s.index, 380);
        if (s.chained) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(sprites[i - 1].index, s.index - 1) << "sprite " << s.index << " chains to a gap";
        }
        for (int t = 0; t < column_tiles(s); ++t) {
            const uint32_t tile = column_tile(s, t);
            EXPECT_TRUE(sprite_tile(tile).has_value()) << "sprite " << s.index << " uses empty tile " << tile;
        }
    }
}

// Records each occupied (column, row) cell; an insert that finds the cell taken means two labels
// overlap. The start cells of the values are looked up afterwards, when the set is complete.
TEST(SceneLayout, TextFitsTheVisibleMapAndLabelsDoNotOverlap) {
    std::set<std::pair<int, int>> cells;
    for (const auto& t : cart_labels) {
        EXPECT_GE(t.row, 2);
        EXPECT_LE(t.row, 29);
        EXPECT_LE(t.col + static_cast<int>(t.text.size()), 39) << t.text; // column 39 stays free
        for (size_t i = 0; i < t.text.size(); ++i)
            EXPECT_TRUE(cells.insert({t.col + static_cast<int>(i), t.row}).second) << t.text;
    }
    for (auto f : {field_frame, field_anim, field_time, field_p1, field_p2, field_sys, field_coin, field_boot,
                   field_lock, field_trap, field_chk, field_bank0, field_bank1})
        EXPECT_FALSE(cells.count({f.col, f.row})) << "a value starts on a label at " << f.col << "," << f.row;
}

// Ties the word builders to the bit layout: the vertical word has the position from bit 7 up, the
// chain flag in bit 6 and the height in the low six bits. A sprite at y = 100 stores 512 - 116 =
// 396.
TEST(SceneLayout, VramWordsFollowTheSpriteFormat) {
    const auto& player = sprite(sprite_player);
    // Top line 512 - ypos must be frame row y, i.e. video line y + 16.
    EXPECT_EQ(512 - (vertical_word(player) >> 7), player.y + 16);
    EXPECT_EQ(vertical_word(player) & 0x3F, player.height);
    EXPECT_EQ(vertical_word(sprite(sprite_player + 1)) & 0x40, 0x40);
    EXPECT_EQ(horizontal_word(sprite(sprite_wrap)) >> 7, 504);
    // The shift binds tighter than the mask, so this reads bits 4 to 7. Tile 0x10100 is split in
    // two: the 1 goes here and 0x0100 into the tile word.
    EXPECT_EQ(attribute_word(sprite(sprite_pairs + 2), 0) >> 4 & 0xF,
              1); // tile 0x10100: bit 16 in the attribute
    EXPECT_EQ(tile_word(sprite(sprite_pairs + 2), 0), 0x0100);
    // Horizontal shrink 0x0F sits in the high byte and vertical shrink 0x7F in the low byte.
    EXPECT_EQ(shrink_word(sprite(sprite_gauges + 1)), 0x0F7F);
}

} // namespace
