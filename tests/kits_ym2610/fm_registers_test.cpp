// FM register writes whose effect depends on what came before them: the
// F-number latches and switching the LFO off and on.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kits_ym2610/chip_fixture.h"

namespace {

// The high byte waits in a latch until one low byte write takes it; a low
// byte with nothing latched changes nothing. Part A and part B have a latch
// each, and voice 2's operator frequencies (0xA8-0xAE) one of their own.
TEST(ym2610_fm_registers, frequency_low_byte_takes_the_latched_high_byte_once) {
    const struct {
        const char* name;
        uint8_t slot, audible; // voice in part A, heard operator's register offset
        std::vector<register_write> writes, same_as;
    } cases[] = {
        {"a second low byte is dropped",
         1,
         0xc,
         {{0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {0, 0xa1, 0x10}, {0, 0x28, 0xf1}},
         {{0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {0, 0x28, 0xf1}}},
        {"part B's latch is not part A's",
         1,
         0xc,
         {{0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {1, 0xa5, 0x2a}, {0, 0xa1, 0x30}, {0, 0x28, 0xf1}},
         {{0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {0, 0x28, 0xf1}}},
        {"voice 2's operator latch is not the voices' latch",
         1,
         0xc,
         {{0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {0, 0xad, 0x2a}, {0, 0xa1, 0x30}, {0, 0x28, 0xf1}},
         {{0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {0, 0x28, 0xf1}}},
        {"voice 2's operator 2 takes its latched byte once",
         2,
         0x8,
         {{0, 0x27, 0x40}, {0, 0xae, 0x22}, {0, 0xaa, 0x69}, {0, 0xaa, 0x10}, {0, 0x28, 0xf2}},
         {{0, 0x27, 0x40}, {0, 0xae, 0x22}, {0, 0xaa, 0x69}, {0, 0x28, 0xf2}}},
    };
    for (const auto& c : cases) {
        filled_host host_a, host_b;
        ym2610 a(host_a, 0x36), b(host_b, 0x36);
        for (ym2610* chip : {&a, &b}) set_up_sine_voice(*chip, 0, c.slot, c.audible);
        write_registers(a, c.writes);
        write_registers(b, c.same_as);
        const std::vector<int32_t> heard = render_column(a, 3000, 0);
        EXPECT_EQ(heard, render_column(b, 3000, 0)) << c.name;
        EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 1000) << c.name;
    }
}

// Samples taken while the LFO is off hold it at its start; a write that
// switches it off and straight on again leaves its count and its pitch
// modulation where they were.
TEST(ym2610_fm_registers, lfo_restarts_only_after_a_sample_switched_off) {
    const struct {
        const char* name;
        uint8_t sensitivity; // register 0xB5: both sides, AMS, PMS
        uint32_t samples_off;
        bool b_runs_lfo_before; // else chip b starts its LFO when chip a restarts
    } cases[] = {
        {"off and on in one sample runs on", 0xf7, 0, true},
        {"off for one sample starts from the top", 0xf0, 1, false},
    };
    for (const auto& c : cases) {
        filled_host host_a, host_b;
        ym2610 a(host_a, 0x36), b(host_b, 0x36);
        for (ym2610* chip : {&a, &b}) {
            set_up_sine_voice(*chip, 0, 1, 0xc);
            write_registers(*chip, {{0, 0x6d, 0x80}, {0, 0xa5, 0x22}, {0, 0xa1, 0x69}, {0, 0x28, 0xf1}});
            write_register(*chip, 0, 0xb5, c.sensitivity);
        }
        write_register(a, 0, 0x22, 0x0f);
        if (c.b_runs_lfo_before) write_register(b, 0, 0x22, 0x0f);
        // Far enough for the pitch modulation to be off its centre.
        render_column(a, 251, 0);
        render_column(b, 251, 0);
        write_register(a, 0, 0x22, 0x00);
        render_column(a, c.samples_off, 0);
        render_column(b, c.samples_off, 0);
        write_register(a, 0, 0x22, 0x0f);
        if (!c.b_runs_lfo_before) write_register(b, 0, 0x22, 0x0f);
        const std::vector<int32_t> heard = render_column(a, 3000, 0);
        EXPECT_EQ(heard, render_column(b, 3000, 0)) << c.name;
        EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 1000) << c.name;
    }
}

} // namespace
