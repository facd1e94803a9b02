// Silent stretches take short cuts: whatever the chip skips while nothing can
// be heard must leave it where sounding through the stretch would have.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kits/ym2610/fm_tables.h"
#include "kits/ym2610/ym2610.h"
#include "tests/kits_ym2610/chip_fixture.h"

namespace {

TEST(ym2610_quiet, fm_wave_is_zero_from_the_silent_attenuation_on) {
    for (uint32_t attenuation = fm_silent_attenuation; attenuation < 0x400; attenuation++)
        for (uint32_t phase = 0; phase < 0x400; phase++)
            ASSERT_EQ(fm_wave(phase, attenuation), 0) << "phase " << phase << ", attenuation " << attenuation;
}

// SSG channel C on the envelope at a held level of 0 with a tone of period
// 1: silent, but its counter fires on every step.
void busy_silent_channel_c(ym2610& chip) {
    write_register(chip, 0, 0x04, 0x01);
    write_register(chip, 0, 0x0b, 0x01);
    write_register(chip, 0, 0x0c, 0x00);
    write_register(chip, 0, 0x0d, 0x00); // one ramp down, then held at 0
    write_register(chip, 0, 0x0a, 0x10);
}

TEST(ym2610_quiet, ssg_tone_and_noise_run_on_through_a_silent_stretch) {
    const struct {
        const char* name;
        uint8_t mixer; // channel C's tone stays on in both chips
    } cases[] = {{"tone", 0x3a}, {"noise", 0x33}, {"tone and noise", 0x32}};
    for (const auto& c : cases) {
        ymfm_interface host_quiet, host_busy;
        ym2610 quiet(host_quiet, 0x36), busy(host_busy, 0x36);
        busy_silent_channel_c(busy);
        for (ym2610* chip : {&quiet, &busy}) {
            write_register(*chip, 0, 0x00, 0x35); // tone A period 0x135
            write_register(*chip, 0, 0x01, 0x01);
            write_register(*chip, 0, 0x06, 0x0b); // noise period
            write_register(*chip, 0, 0x07, c.mixer);
            write_register(*chip, 0, 0x08, 0x00); // channel A silent
        }
        // Past the longest stretch the SSG takes at once (65,536 steps).
        render_column(quiet, 40000, 2);
        render_column(busy, 40000, 2);
        write_register(quiet, 0, 0x08, 0x0f);
        write_register(busy, 0, 0x08, 0x0f);
        const std::vector<int32_t> heard = render_column(quiet, 3000, 2);
        EXPECT_EQ(heard, render_column(busy, 3000, 2)) << c.name;
        EXPECT_NE(*std::max_element(heard.begin(), heard.end()), 0) << c.name;
    }
}

// FM voice 1 (part A, slot 1): algorithm 7, a sine on every operator.
void set_up_voice_1(ym2610& chip, uint8_t total_level) {
    for (uint8_t op = 0; op < 16; op += 4) {
        write_register(chip, 0, 0x31 + op, uint8_t(0x01 + op / 4));
        write_register(chip, 0, 0x41 + op, total_level);
        write_register(chip, 0, 0x51 + op,
                       0x0e); // an attack and decay slow enough to follow the envelope clock
        write_register(chip, 0, 0x61 + op, 0x08);
        write_register(chip, 0, 0x81 + op, 0x2a); // sustain level 2, release rate 10
    }
    write_register(chip, 0, 0xb1, 0x07);
    write_register(chip, 0, 0xa5, 0x22);
    write_register(chip, 0, 0xa1, 0x69);
}

// Two chips that take the same writes, one of which never rests: voice 2 is
// keyed on in it at the lowest level and panned off, never heard.
struct rest_pair {
    ymfm_interface host_quiet, host_busy;
    ym2610 quiet{host_quiet, 0x36}, busy{host_busy, 0x36};

    rest_pair() {
        for (uint8_t op = 0; op < 16; op += 4) write_register(busy, 0, 0x42 + op, 0x7f);
        write_register(busy, 0, 0xb6, 0x00);
        write_register(busy, 0, 0x28, 0xf2);
    }
    void write(uint8_t reg, uint8_t data) {
        for (ym2610* chip : {&quiet, &busy}) write_register(*chip, 0, reg, data);
    }
};

TEST(ym2610_quiet, fm_rest_after_release_keeps_the_envelope_clock) {
    rest_pair chips;
    for (ym2610* chip : {&chips.quiet, &chips.busy}) set_up_voice_1(*chip, 0x00);
    chips.write(0x28, 0xf1);
    EXPECT_EQ(render_column(chips.quiet, 2000, 0), render_column(chips.busy, 2000, 0));
    chips.write(0x28, 0x01); // key off
    const std::vector<int32_t> rest = render_column(chips.quiet, 30001, 0);
    EXPECT_EQ(rest, render_column(chips.busy, 30001, 0));
    EXPECT_EQ(rest.back(), 0) << "released all the way";
    chips.write(0x28, 0x31); // operators 1 and 2 again
    const std::vector<int32_t> again = render_column(chips.quiet, 3000, 0);
    EXPECT_EQ(again, render_column(chips.busy, 3000, 0));
    EXPECT_NE(*std::max_element(again.begin(), again.end()), 0);
}

// An LFO switched off once every voice has died away rests with the chip;
// started again, it runs from its start as in a chip that never rested.
TEST(ym2610_quiet, lfo_stopped_into_a_rest_starts_again_from_the_top) {
    rest_pair chips;
    for (ym2610* chip : {&chips.quiet, &chips.busy}) set_up_voice_1(*chip, 0x00);
    for (uint8_t op = 0; op < 16; op += 4) chips.write(0x61 + op, 0x88); // AM on
    chips.write(0xb5, 0xf0);                                             // AMS 3, no PM
    chips.write(0x22, 0x0f);
    chips.write(0x28, 0xf1);
    render_column(chips.quiet, 2000, 0);
    render_column(chips.busy, 2000, 0);
    chips.write(0x28, 0x01);
    render_column(chips.quiet, 30001, 0); // released all the way while the LFO runs
    render_column(chips.busy, 30001, 0);
    chips.write(0x22, 0x00);
    render_column(chips.quiet, 1000, 0);
    render_column(chips.busy, 1000, 0);
    chips.write(0x22, 0x0f);
    chips.write(0x28, 0xf1);
    const std::vector<int32_t> heard = render_column(chips.quiet, 3000, 0);
    EXPECT_EQ(heard, render_column(chips.busy, 3000, 0));
    EXPECT_NE(*std::max_element(heard.begin(), heard.end()), 0);
}

TEST(ym2610_quiet, fm_phases_run_on_under_full_attenuation) {
    ymfm_interface host_quiet, host_heard;
    ym2610 quiet(host_quiet, 0x36), heard(host_heard, 0x36);
    set_up_voice_1(quiet, 0x7f);
    set_up_voice_1(heard, 0x30);
    for (ym2610* chip : {&quiet, &heard}) write_register(*chip, 0, 0x28, 0xf1);
    const std::vector<int32_t> silent = render_column(quiet, 5001, 0);
    EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0);
    render_column(heard, 5001, 0);
    for (ym2610* chip : {&quiet, &heard})
        for (uint8_t op = 0; op < 16; op += 4) write_register(*chip, 0, 0x41 + op, 0x00);
    EXPECT_EQ(render_column(quiet, 3000, 0), render_column(heard, 3000, 0));
}

} // namespace
