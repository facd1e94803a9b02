// SSG-EG shapes when they change under a sounding note, and the envelope
// levels that SSG-EG inversion makes audible.
#include <gtest/gtest.h>

#include <algorithm>

#include "kits/ym2610/fm_operator.h"
#include "tests/kits_ym2610/chip_fixture.h"

namespace {

// An operator with the fastest attack: key on takes it straight to 0.
fm_operator fast_operator(uint8_t shape_at_key_on) {
    fm_operator op;
    op.attack_rate = 31;
    op.ssg_eg = shape_at_key_on;
    op.update_rates();
    op.key_on();
    return op;
}

// The inversion is taken from the shape at key on and changed only by the
// shape's own ends; a hold that ends inverted holds the loudest level.
TEST(ym2610_ssg_eg, inversion_follows_key_on_and_the_shape_ends) {
    const struct {
        const char* name;
        uint8_t shape_at_key_on, shape_later;
        envelope_state state;
        uint16_t attenuation;
        bool end_of_shape; // the envelope has reached 0x200 and the shape acts
        uint32_t heard;    // attenuation the operator then sends
    } cases[] = {
        {"inverted shape keyed on", 0x0c, 0x0c, envelope_state::decay, 0x000, false, 0x200},
        {"inverted shape set after key on", 0x00, 0x0c, envelope_state::decay, 0x000, false, 0x000},
        {"hold ending inverted holds the loudest level", 0x0b, 0x0b, envelope_state::decay, 0x208, true,
         0x000},
        {"hold ending plain falls silent", 0x09, 0x09, envelope_state::decay, 0x208, true, 0x3ff},
        {"inversion wraps past the midpoint", 0x0c, 0x0c, envelope_state::attack, 0x371, false, 0x28f},
    };
    for (const auto& c : cases) {
        fm_operator op = fast_operator(c.shape_at_key_on);
        op.ssg_eg = c.shape_later;
        op.state = c.state;
        op.attenuation = c.attenuation;
        if (c.end_of_shape) op.clock_ssg_eg();
        EXPECT_EQ(op.envelope_output(), c.heard) << c.name;
    }
}

// Voice 1 heard through operator 4 alone, an inverted SSG-EG shape on it,
// keyed on at the given attack rate.
void key_on_inverted(ym2610& chip, uint8_t shape, uint8_t attack_rate) {
    set_up_sine_voice(chip, 0, 1, 0xc);
    write_registers(
        chip, {{0, 0x5d, attack_rate}, {0, 0x9d, shape}, {0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {0, 0x28, 0xf1}});
}

// Key off and SSG-EG off written together: the release starts from the
// inverted level heard so far, the inversion going only after the key.
TEST(ym2610_ssg_eg, key_off_with_ssg_eg_off_releases_from_the_inverted_level) {
    filled_host host;
    ym2610 chip(host, 0x36);
    key_on_inverted(chip, 0x0c, 0x1f);
    const int32_t inverted = render_peak(chip, 200, 0); // envelope at 0, inverted to 0x200
    ASSERT_GT(inverted, 0);
    ASSERT_LT(inverted, 100);
    write_registers(chip, {{0, 0x28, 0x01}, {0, 0x9d, 0x00}});
    EXPECT_LE(render_peak(chip, 200, 0), inverted);
}

// An envelope past 0x380 gives nothing even where SSG-EG inversion would
// make it loud; the same inverted envelope is heard once it has risen above.
TEST(ym2610_ssg_eg, envelope_near_the_bottom_is_silent_even_inverted) {
    filled_host host;
    ym2610 chip(host, 0x36);
    // Inverted at key on and flipped at every sample while the slow attack
    // is above 0x200: every other sample inverts an envelope near 0x3ff.
    key_on_inverted(chip, 0x0e, 0x04);
    std::vector<int32_t> left = render_column(chip, 20000, 0);
    auto first_heard = std::find_if(left.begin(), left.end(), [](int32_t v) { return v != 0; });
    ASSERT_NE(first_heard, left.end());
    EXPECT_GT(first_heard - left.begin(), 1000);
}

} // namespace
