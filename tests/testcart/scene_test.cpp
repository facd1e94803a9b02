// The test cartridge's scene, checked pixel by pixel where the cartridge put
// each renderer feature.
#include <gtest/gtest.h>

#include "testcart/tools/sprite_art.h"
#include "testcart/tools/zoom_table.h"
#include "tests/testcart/cart_runs.h"
#include "tests/testcart/screen.h"

namespace {

using namespace testcart;

// at() throws for a frame that was not captured, so each test asserts scene_ran() before using
// this.
const rgb_image& scene_frame(int frame) { return get_run(run_kind::scene).frames.at(frame); }

// Four is the number of screenshots the scene run asks for; a failed run leaves none. A screenshot
// added in make_run changes this number.
bool scene_ran() { return get_run(run_kind::scene).frames.size() == 4; }

// The palette bank a frame row is drawn with: bank 1 only in the raster's bank-1 band.
int bank_of_row(int row) {
    // The band covers raster_lines rows starting at first, with the end row excluded.
    const int first = raster_band_first_row(raster_bank1_band);
    return row >= first && row < first + raster_lines ? 1 : 0;
}

// Source pixels drawn for each horizontal shrink: each step adds one pixel, in this order.
std::array<bool, 16> shrink_mask(int hs) {
    // A shrink of hs keeps hs + 1 of the 16 pixels. For hs = 3 the first four entries 8, 4, 12, 2
    // are set, which appear on screen in the order 2, 4, 8, 12.
    static constexpr int order[16] = {8, 4, 12, 2, 14, 6, 10, 0, 9, 3, 15, 7, 13, 1, 11, 5};
    std::array<bool, 16> mask{};
    for (int i = 0; i <= hs; ++i) mask[order[i]] = true;
    return mask;
}

// Every opaque pixel of the tile, flipped as flags say, shows at (x, y) in the palette.
::testing::AssertionResult sprite_shows(const rgb_image& image, int x, int y, uint32_t tile, int palette,
                                        int flags = 0) {
    // The tile must have artwork, as the optional is dereferenced without a check.
    const auto px = *sprite_tile(tile);
    int opaque = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // The screen position stays (c, r) and the source is read from the mirrored side, so a
            // horizontal flip shows source column 15 at column 0.
            const int sx = flags & flag_hflip ? 15 - c : c, sy = flags & flag_vflip ? 15 - r : r;
            const int index = px[sy * 16 + sx];
            // Index 0 is transparent: whatever lies behind may show there, so nothing can be
            // expected of that pixel.
            if (index == 0) continue;
            ++opaque;
            // The palette bank depends on the screen row and not on the sprite, so a sprite that
            // crosses the edge of the bank-1 band changes colours partway down.
            const uint32_t want = palette_rgb(palette, index, bank_of_row(y + r));
            if (image.at(x + c, y + r) != want)
                return ::testing::AssertionFailure()
                       << "tile " << tile << " pixel (" << c << "," << r << ") at (" << x + c << "," << y + r
                       << ") is " << std::hex << image.at(x + c, y + r) << ", expected " << want;
        }
    // A blank tile would otherwise pass without a single pixel having been compared.
    if (opaque == 0) return ::testing::AssertionFailure() << "tile " << tile << " has no pixels";
    return ::testing::AssertionSuccess();
}

// Reads counter text as hexadecimal, "001F" giving 31. stoul throws when the text does not begin
// with a number, so an unreadable value ends the test.
int hex_value(const std::string& text) { return static_cast<int>(std::stoul(text, nullptr, 16)); }

// The text is matched in the system tile style and ink, so the same words drawn with the
// cartridge's glyphs would not do. The start counter must read 01, as this is the first start of
// the run.
TEST(CartScene, SystemProgramShowsItsBootScreenInSystemTiles) {
    ASSERT_TRUE(scene_ran());
    const auto& boot = scene_frame(boot_frame);
    const uint32_t ink = rgb_of(system_ink);
    for (const auto& line : system_lines)
        EXPECT_EQ(
            read_text(boot, line.col, line.row, static_cast<int>(line.text.size()), ink, fix_style::system),
            line.text);
    EXPECT_EQ(read_text(boot, field_starts.col, field_starts.row, 2, ink, fix_style::system), "01");
    EXPECT_EQ(boot.at(316, 100), rgb_of(system_backdrop));
}

TEST(CartScene, FixLayerShowsTitleTimeInputsAndCounters) {
    ASSERT_TRUE(scene_ran());
    const auto& still = scene_frame(still_frame);
    for (const auto& label : cart_labels)
        EXPECT_EQ(read_text(still, label.col, label.row, static_cast<int>(label.text.size()), rgb_of(yellow),
                            fix_style::cartridge),
                  label.text);
    EXPECT_EQ(read_value(still, field_time, 21), "2026-12-16 3 11:30:05"); // VT_RTC, a Wednesday
    // Inputs are active low: FF means nothing is held, and right held clears bit 3, which gives F7
    // in the later frame.
    EXPECT_EQ(read_value(still, field_p1, 2), "FF");
    EXPECT_EQ(read_value(still, field_p2, 2), "FF");
    EXPECT_EQ(read_value(still, field_sys, 2), "FF"); // arcade model, nothing held
    EXPECT_EQ(read_value(still, field_coin, 2), "3F");
    EXPECT_EQ(read_value(still, field_boot, 4), "0001");
    EXPECT_EQ(read_value(still, field_lock, 2), "OK");
    EXPECT_EQ(read_value(scene_frame(moving_frame), field_p1, 2), "F7"); // right held, active low
}

// The captures are 140 - 50 = 90 frames apart, so the counter must have risen by exactly 90; a
// skipped or doubled frame between them changes the difference.
TEST(CartScene, FrameTrapAndChkCountersAdvanceOncePerFrame) {
    ASSERT_TRUE(scene_ran());
    const auto& a = scene_frame(still_frame);
    const auto& b = scene_frame(moved_frame);
    const int frame_a = hex_value(read_value(a, field_frame, 4));
    const int frame_b = hex_value(read_value(b, field_frame, 4));
    EXPECT_EQ(frame_b - frame_a, moved_frame - still_frame);
    EXPECT_GT(frame_a, 0);
    // The handler counters are compared as text with the frame counter of the same image, so all
    // three must have been drawn from equal counts.
    for (const auto* image : {&a, &b}) {
        const auto frame = read_value(*image, field_frame, 4);
        EXPECT_EQ(read_value(*image, field_trap, 4), frame) << "TRAP #0 handler";
        EXPECT_EQ(read_value(*image, field_chk, 4), frame) << "CHK handler";
    }
}

TEST(CartScene, CodeInEachBankReadsItsOwnBank) {
    ASSERT_TRUE(scene_ran());
    const auto& still = scene_frame(still_frame);
    EXPECT_EQ(read_value(still, field_bank0, 7), bank_messages[0]);
    EXPECT_EQ(read_value(still, field_bank1, 7), bank_messages[1]);
}

TEST(CartScene, RasterBandsChangeTheBackdropOnTheirLines) {
    ASSERT_TRUE(scene_ran());
    for (int frame : {still_frame, moved_frame}) {
        const auto& image = scene_frame(frame);
        for (int band = 1; band < 16; ++band) {
            // The interior of each band; its first and last rows may fall a line later.
            const int first = std::max(raster_band_first_row(band) + 2, 0);
            // Two rows are left out at each end of the band: with 16 lines, rows 2 to 13 of the
            // band would be checked. Both ends are also limited to the visible rows 0 to 223.
            const int last = std::min(raster_band_first_row(band) + raster_lines - 3, 223);
            // x 316 lies in text column 39 (pixels 312 to 319), which the labels leave free, so
            // the backdrop shows there. Other tests use the same column as their sample of the
            // backdrop.
            for (int row = first; row <= last; ++row)
                ASSERT_EQ(image.at(316, row), rgb_of(raster_bands[band].colour))
                    << "frame " << frame << " band " << band << " row " << row;
        }
    }
}

// Walks the 16 source pixels and moves one screen pixel to the right only for those the mask
// keeps, so both the choice of pixels and their close packing are checked.
TEST(CartScene, HorizontalShrinkDrawsTheMaskedPixelsCloseTogether) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    for (int i = 0; i < 5; ++i) {
        const auto& s = sprite(sprite_hshrink + i);
        const auto mask = shrink_mask(s.hshrink);
        const int row = s.y + 8;
        int x = s.x;
        for (int k = 0; k < 16; ++k) {
            if (!mask[k]) continue;
            // The comb's colour identifies the source column: columns 0 to 14 have colours 1 to
            // 15, and column 15 has colour 1 again.
            EXPECT_EQ(image.at(x, row), palette_rgb(pal_comb, 1 + k % 15))
                << "hs " << s.hshrink << " pixel " << k;
            ++x;
        }
        EXPECT_EQ(x - s.x, s.hshrink + 1);
        // The backdrop changes from band to band, so the pixel after the sprite is compared with
        // one on the same row.
        EXPECT_EQ(image.at(x, row), image.at(316, row))
            << "hs " << s.hshrink << ": backdrop after the sprite";
    }
}

// x is carried on from one sprite to the next and never reset from the layout: each sprite takes
// hshrink + 1 pixels and the next must start right after it. A gap or an overlap shifts the
// colours, or the backdrop at the end.
TEST(CartScene, ChainedShrunkSpritesCloseUpWithoutGaps) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    struct chain {
        int head;
        int length;
    };
    for (const chain c : {chain{sprite_chain_a, 4}, chain{sprite_chain_b, 3}}) {
        const auto& head = sprite(c.head);
        const int row = head.y + 5;
        int x = head.x;
        for (int i = 0; i < c.length; ++i) {
            const auto& s = sprite(c.head + i);
            for (int p = 0; p <= s.hshrink; ++p, ++x)
                ASSERT_EQ(image.at(x, row), palette_rgb(s.palette, 1))
                    << "sprite " << s.index << " at x " << x;
        }
        EXPECT_EQ(image.at(x, row), image.at(316, row)) << "chain " << c.head << " ends at x " << x;
    }
}

TEST(CartScene, FlipsTurnTheTileEachWay) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    for (int i = 0; i < 4; ++i) {
        const auto& s = sprite(sprite_flips + i);
        EXPECT_TRUE(sprite_shows(image, s.x, s.y, s.tile, s.palette, s.flags)) << "flags " << s.flags;
    }
}

// The counter is read from the same image as the sprites, so the test needs no knowledge of the
// animation speed. With a counter of 6 the eight-step sprite shows digit 6 and the four-step
// sprite digit 6 & 3 = 2.
TEST(CartScene, AutoAnimationShowsTheCounterShownAsText) {
    ASSERT_TRUE(scene_ran());
    std::set<int> counters;
    for (int frame : {still_frame, moving_frame, moved_frame}) {
        const auto& image = scene_frame(frame);
        const int counter = hex_value(read_value(image, field_anim, 1));
        counters.insert(counter);
        const auto& a8 = sprite(sprite_anim8);
        const auto& a4 = sprite(sprite_anim4);
        EXPECT_TRUE(sprite_shows(image, a8.x, a8.y, tile_digits + (counter & 7), a8.palette))
            << "frame " << frame;
        EXPECT_TRUE(sprite_shows(image, a4.x, a4.y, tile_digits + (counter & 3), a4.palette))
            << "frame " << frame;
    }
    // Without this, an animation stuck on one value would satisfy all the comparisons above.
    EXPECT_GT(counters.size(), 1u) << "the counter never moved";
}

// Each sprite shows a tile from its own pair of sprite ROMs, so a pair loaded in the wrong place
// or a lost upper tile bit gives the wrong picture or none.
TEST(CartScene, EverySpritePairAndHighTileBitsReachTheScreen) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    for (int p = 0; p < sprite_pair_count; ++p) {
        const auto& s = sprite(sprite_pairs + p);
        EXPECT_TRUE(sprite_shows(image, s.x, s.y, s.tile, s.palette)) << "pair " << p;
    }
}

TEST(CartScene, VerticalShrinkPicksSourceLinesThroughTheZoomTable) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    for (int g = 0; g < 3; ++g) {
        const auto& s = sprite(sprite_gauges + g);
        for (int d = 0; d < s.height * 16; ++d) {
            // The entry is a source line with the tile in the upper four bits and the row within
            // the tile in the lower four: 0x2D is row 13 of tile 2.
            const int source = zoom_entry(s.vshrink, d);
            const int row = s.y + d;
            for (int p = 0; p < 16; ++p)
                ASSERT_EQ(image.at(s.x + p, row),
                          palette_rgb(pal_gauge, gauge_colour(source >> 4, source & 15, p), bank_of_row(row)))
                    << "vs " << s.vshrink << " line " << d << " pixel " << p;
        }
    }
}

// Works out for each visible row which source line a repeating column shows: one pass of vshrink +
// 1 lines forwards, then the same number backwards, over and over. The two passes make up the
// period.
TEST(CartScene, LoopingColumnRepeatsMirroredAndTakesBothPaletteBanks) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    const auto& s = sprite(sprite_loop);
    const int period = 2 * s.vshrink + 2;
    int bank1_rows = 0;
    for (int row = 0; row < 224; ++row) {
        // The mask wraps rows above the column's start round to the end of its 256 lines.
        int u = (row - s.y) & 0xFF; // the column starts at row s.y and stays in its upper half here
        bool lower = false;
        u %= period;
        if (u > s.vshrink) {
            u = period - 1 - u;
            lower = true;
        }
        int tile = zoom_entry(s.vshrink, u) >> 4, line = zoom_entry(s.vshrink, u) & 15;
        if (lower) {
            tile ^= 0x1F;
            line ^= 0xF;
        }
        bank1_rows += bank_of_row(row);
        for (int p = 0; p < 16; ++p)
            ASSERT_EQ(image.at(s.x + p, row),
                      palette_rgb(pal_gauge, gauge_colour(tile, line, p), bank_of_row(row)))
                << "row " << row << " pixel " << p;
    }
    // Confirms that the whole bank-1 band was on screen, so the comparisons did cover both banks.
    EXPECT_EQ(bank1_rows, raster_lines);
}

// Positions wrap at 512, so a sprite at 504 has its first 8 columns off screen and column 8 at x
// 0. Screen x 0 therefore shows colour 1 + 8 = 9, and x 7 shows column 15, colour 1.
TEST(CartScene, SpriteAtX504WrapsToTheLeftEdge) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    const auto& s = sprite(sprite_wrap);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(image.at(x, s.y + 4), palette_rgb(pal_comb, 1 + (8 + x) % 15)) << "x " << x;
}

// Samples the same row in the last sprite within the limit and in the one after it: the first must
// show its colour, the second only the backdrop.
TEST(CartScene, ParkedSpritesCountTowardNinetySixALine) {
    ASSERT_TRUE(scene_ran());
    const auto& image = scene_frame(still_frame);
    const int row = limit_row + 4;
    const auto& last = sprite(sprite_last_counted);
    const auto& over = sprite(sprite_over_limit);
    EXPECT_EQ(image.at(last.x + 8, row), palette_rgb(last.palette, 1))
        << "the 96th sprite of the line is drawn";
    EXPECT_EQ(image.at(over.x + 8, row), image.at(316, row)) << "the 97th is not";
    // If the refused sprite's colour equalled the backdrop here, the check above would hold even
    // with the sprite drawn.
    EXPECT_NE(palette_rgb(over.palette, 1), image.at(316, row));
}

TEST(CartScene, PlayerOneInputMovesTheSprite) {
    ASSERT_TRUE(scene_ran());
    // Where the face's fill starts inside its 32 x 32 box.
    const uint32_t fill = palette_rgb(pal_player, 2);
    // Starts beyond the 32-pixel box so that the first matching pixel replaces both values.
    point offset{99, 99};
    for (int q = 0; q < 4; ++q) {
        const auto px = *sprite_tile(tile_player + q);
        for (int i = 0; i < 256; ++i)
            if (px[i] == 2) {
                // The four tiles run down the left column first: tile 1 is lower left and tile 2
                // upper right. The smallest x and the smallest y are taken separately, which gives
                // the corner of the box around the fill.
                offset.x = std::min(offset.x, (q / 2) * 16 + i % 16);
                offset.y = std::min(offset.y, (q % 2) * 16 + i / 16);
            }
    }
    const point before = find_colour(scene_frame(still_frame), fill);
    EXPECT_EQ(before.x, player_x0 + offset.x);
    EXPECT_EQ(before.y, player_y0 + offset.y);
    const point after = find_colour(scene_frame(moved_frame), fill);
    // The held directions move the sprite one pixel a frame, 40 to the right and 10 down, and the
    // fill keeps its offset inside the box.
    EXPECT_EQ(after.x, player_x0 + moves_right + offset.x);
    EXPECT_EQ(after.y, player_y0 + moves_down + offset.y);
}

// Compares whole images between the two runs. Both ask for the same frame numbers, and the fatal
// size check ensures that at() finds each of them.
TEST(CartScene, InterpreterOnlyRunDrawsTheSameFrames) {
    ASSERT_TRUE(scene_ran());
    const auto& interp = get_run(run_kind::scene_interpreter_only);
    ASSERT_EQ(interp.frames.size(), 4u);
    for (const auto& [frame, image] : get_run(run_kind::scene).frames)
        EXPECT_TRUE(image.rgb == interp.frames.at(frame).rgb) << "frame " << frame;
}

} // namespace
