// ADPCM-A and ADPCM-B at the moments the reference renders pass too quickly
// to show: a dump, a stop, a level or pan change of a stopped voice.
#include <gtest/gtest.h>

#include "tests/kits_ym2610/chip_fixture.h"

namespace {

// ADPCM-B over one 256-byte block at one nibble per sample, both sides, full
// level. Every byte is 0x77, so the decoder saturates at +32767 long before
// the end of the 512 nibbles.
void start_adpcm_b(ym2610& chip, bool repeat) {
    write_registers(chip, {{0, 0x12, 0x00},
                           {0, 0x13, 0x00},
                           {0, 0x14, 0x00},
                           {0, 0x15, 0x00},
                           {0, 0x19, 0xff},
                           {0, 0x1a, 0xff},
                           {0, 0x1b, 0xff},
                           {0, 0x11, 0xc0}});
    write_register(chip, 0, 0x10, repeat ? 0x90 : 0x80);
}

// The saturated decoder at full level: 32767 * 255 >> 9.
constexpr int32_t saturated_full_level = 16319;

// A stopped ADPCM-B keeps sending its last value, scaled by the level
// register as it stands and sent to the sides the pan register selects.
TEST(ym2610_adpcm_b, stop_holds_the_last_value_under_the_current_level_and_pan) {
    const struct {
        const char* name;
        register_write after_stop;
        int32_t left, right;
    } cases[] = {
        {"held", {0, 0x1b, 0xff}, saturated_full_level, saturated_full_level},
        {"level halved", {0, 0x1b, 0x80}, 32767 * 0x80 >> 9, 32767 * 0x80 >> 9},
        {"panned left", {0, 0x11, 0x80}, saturated_full_level, 0},
        {"reset clears the decoder", {0, 0x10, 0x01}, 0, 0},
    };
    for (const auto& c : cases) {
        filled_host host;
        ym2610 chip(host, 0x36);
        start_adpcm_b(chip, true);
        ASSERT_EQ(render_column(chip, 300, 0).back(), saturated_full_level) << c.name;
        write_register(chip, 0, 0x10, 0x00); // stop
        write_register(chip, c.after_stop.part, c.after_stop.reg, c.after_stop.data);
        for (int i = 0; i < 1000; i++) {
            int32_t out[3];
            chip.generate(out, 1);
            ASSERT_EQ(out[0], c.left) << c.name << ", frame " << i;
            ASSERT_EQ(out[1], c.right) << c.name << ", frame " << i;
        }
    }
}

// Running off the end without repeat clears the decoder instead: silence,
// and the end flag.
TEST(ym2610_adpcm_b, end_without_repeat_falls_silent) {
    filled_host host;
    ym2610 chip(host, 0x36);
    start_adpcm_b(chip, false);
    std::vector<int32_t> left = render_column(chip, 600, 0);
    EXPECT_EQ(left[300], saturated_full_level);
    EXPECT_EQ(left.back(), 0);
    EXPECT_EQ(chip.read(2), 0x80);
}

// A dumped ADPCM-A voice goes on sounding until its next decode slot, one
// every three samples.
TEST(ym2610_adpcm_a, dump_takes_effect_at_the_next_decode_slot) {
    filled_host host;
    ym2610 chip(host, 0x36);
    write_registers(chip, {{1, 0x01, 0x3f}, {1, 0x08, 0xdf}, {1, 0x20, 0x10}, {1, 0x00, 0x01}});
    // The value changes at every slot; stop right after one.
    std::vector<int32_t> left = render_column(chip, 30, 0);
    int32_t value = left.back();
    while ((left = render_column(chip, 1, 0)).back() == value) {
    }
    value = left.back();
    ASSERT_NE(value, 0);
    write_register(chip, 1, 0x00, 0x81);
    EXPECT_EQ(render_column(chip, 3, 0), (std::vector<int32_t>{value, value, 0}));
    EXPECT_EQ(render_peak(chip, 100, 0), 0);
}

} // namespace
