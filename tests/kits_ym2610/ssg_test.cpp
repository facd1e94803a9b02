// The SSG on its own: what reset leaves behind, where a render that starts
// from reset shows it only through whichever channel happens to listen.
#include <gtest/gtest.h>

#include <vector>

#include "kits/ym2610/ssg.h"

namespace {

// Channel A alone at a constant level: tone and noise off on every channel.
constexpr uint8_t mixer_all_off = 0x3f;

std::vector<int32_t> run(ssg_unit& ssg, uint32_t steps) {
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < steps; i++) values.push_back(ssg.step());
    return values;
}

// Each case resets a unit after what it played before, if anything.
TEST(ym2610_ssg, reset_starts_the_envelope_at_the_top_of_a_fall) {
    const struct {
        const char* name;
        uint8_t shape;         // played at envelope period 1 before the reset
        uint32_t steps_before; // 0: nothing played
    } cases[] = {
        {"fresh unit", 0x00, 0},
        {"after shape 0 has fallen to its hold at 0", 0x00, 100},
        {"in the rise of triangle 14", 0x0e, 20},
    };
    // The top envelope level is the DAC step that fixed level 15 plays.
    ssg_unit fixed;
    fixed.reset();
    fixed.write(7, mixer_all_off);
    fixed.write(8, 0x0f);
    const int32_t top = fixed.step();
    ASSERT_GT(top, 0);

    constexpr uint32_t period = 3;
    for (const auto& c : cases) {
        ssg_unit ssg;
        ssg.reset();
        if (c.steps_before) {
            ssg.write(7, mixer_all_off);
            ssg.write(8, 0x10);
            ssg.write(11, 1);
            ssg.write(13, c.shape);
            run(ssg, c.steps_before);
        }
        ssg.reset();
        ssg.write(7, mixer_all_off);
        ssg.write(8, 0x10); // channel A follows the envelope
        ssg.write(11, period);
        const std::vector<int32_t> heard = run(ssg, 40 * period);
        // Shape 0 from the top: 32 levels, each held for one period, falling
        // to silence, then held there.
        for (uint32_t i = 0; i + 1 < period; i++) EXPECT_EQ(heard[i], top) << c.name << ", step " << i;
        for (uint32_t level = 1; level < 32; level++) {
            uint32_t at = level * period - 1;
            EXPECT_LT(heard[at], heard[at - 1]) << c.name << ", falls at step " << at;
            for (uint32_t i = at; i < at + period; i++)
                EXPECT_EQ(heard[i], heard[at]) << c.name << ", step " << i;
        }
        EXPECT_EQ(heard[31 * period - 1], 0) << c.name;
        for (uint32_t i = 31 * period; i < heard.size(); i++) EXPECT_EQ(heard[i], 0) << c.name << ", held";
    }
}

} // namespace
