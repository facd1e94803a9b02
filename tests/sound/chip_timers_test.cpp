// The chip's register shadow and the timers run against the Z80 clock.
#include <gtest/gtest.h>

#include "sound/chip_timers.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "tests/sound/sound_fixture.h"

namespace {

TEST(chip_timers, periods_follow_the_shadowed_registers) {
    const struct {
        uint8_t r24, r25, r26;
        int64_t period_a, period_b;
    } cases[] = {
        {0xFF, 0x03, 0xFF, 72, 1152},           // NA = 1023, NB = 255
        {0x00, 0x00, 0x00, 73728, 294912},      // NA = 0, NB = 0
        {0xFF, 0xFC, 0x80, 4 * 72, 128 * 1152}, // only the low two bits of 0x25 count
        {0x80, 0x02, 0x01, 510 * 72, 255 * 1152},
    };
    sound_fixture_roms roms;
    for (const auto& k : cases) {
        sound_start(roms);
        chip_write(0, 0x24, k.r24);
        chip_write(0, 0x25, k.r25);
        chip_write(0, 0x26, k.r26);
        EXPECT_EQ(ym_timer_a_period(), k.period_a);
        EXPECT_EQ(ym_timer_b_period(), k.period_b);
    }
}

TEST(chip_timers, timer_a_sets_its_flag_and_the_z80_interrupt_line) {
    sound_fixture_roms roms; // NOPs: every step is 4 Z80 cycles
    sound_start(roms);
    run_z80_until(100);
    chip_write(0, 0x24, 0xFF);
    chip_write(0, 0x25, 0x03); // period 72
    chip_write(0, 0x27, 0x15); // start A, enable A's flag, reset A's flag
    EXPECT_EQ(timer_a_deadline, z80_time + 72);
    EXPECT_EQ(timer_b_deadline, ym_timer_stopped);
    const int64_t deadline = timer_a_deadline;
    run_z80_until(deadline - 4); // NOP steps of 4 cycles end just before it
    EXPECT_EQ(sound_port_read(sound_cpu, 0x04), 0x00);
    EXPECT_EQ(sound_cpu.irq_line, 0);
    run_z80_until(deadline);
    EXPECT_EQ(sound_port_read(sound_cpu, 0x04), 0x01);
    run_z80_until(z80_time + 1); // one more instruction
    EXPECT_EQ(sound_cpu.irq_line, 1);
    EXPECT_EQ(timer_a_deadline, deadline + 72);
}

TEST(chip_timers, start_bit_held_keeps_the_deadline_and_clearing_it_stops_the_timer) {
    sound_fixture_roms roms;
    sound_start(roms);
    chip_write(0, 0x24, 0x00); // period 73,728
    chip_write(0, 0x27, 0x15);
    const int64_t deadline = timer_a_deadline;
    run_z80_until(deadline + 10);
    ASSERT_EQ(ym_shadow[ym_shadow_status], 0x01);
    chip_write(0, 0x27, 0x15); // resets the flag, keeps the deadline running
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0x00);
    EXPECT_EQ(timer_a_deadline, deadline + 73728);
    run_z80_until(deadline + 73728);
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0x01);
    chip_write(0, 0x27, 0x14); // stop A, clear its flag
    EXPECT_EQ(timer_a_deadline, ym_timer_stopped);
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0x00);
    EXPECT_EQ(ym_shadow[ym_shadow_control], 0x14);
    run_z80_until(deadline + 10 * 73728);
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0x00);
}

TEST(chip_timers, flag_enable_clear_reloads_without_the_flag) {
    const struct {
        const char* name;
        uint8_t control;
        int64_t* deadline;
        int64_t period;
    } cases[] = {
        {"timer A", 0x01, &timer_a_deadline, 1024 * 72},
        {"timer B", 0x02, &timer_b_deadline, 256 * 1152},
    };
    sound_fixture_roms roms;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        sound_start(roms);
        chip_write(0, 0x27, k.control);
        const int64_t start = *k.deadline - k.period;
        run_z80_until(start + 3 * k.period + 5);
        EXPECT_EQ(ym_shadow[ym_shadow_status], 0);
        EXPECT_EQ(*k.deadline, start + 4 * k.period);
        EXPECT_EQ(sound_cpu.irq_line, 0);
    }
}

TEST(chip_timers, timer_b_flag_and_its_reset_bit) {
    sound_fixture_roms roms;
    sound_start(roms);
    chip_write(0, 0x26, 0xFF); // period 1,152
    chip_write(0, 0x27, 0x0A); // start B, enable B's flag
    const int64_t deadline = timer_b_deadline;
    run_z80_until(deadline);
    EXPECT_EQ(sound_port_read(sound_cpu, 0x04), 0x02);
    chip_write(0, 0x27, 0x1A); // the reset bit of A leaves B's flag
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0x02);
    chip_write(0, 0x27, 0x2A);
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0x00);
    EXPECT_EQ(timer_b_deadline, deadline + 1152);
}

TEST(chip_timers, far_behind_deadline_catches_up_one_period_at_a_time) {
    sound_fixture_roms roms;
    sound_start(roms);
    chip_write(0, 0x24, 0xFF);
    chip_write(0, 0x25, 0x03); // period 72
    chip_write(0, 0x27, 0x05);
    const int64_t start = timer_a_deadline - 72;
    z80_time = start + 72 * 1000 + 3; // as if the Z80 had run on without a chip access
    update_ym_timers();
    EXPECT_EQ(timer_a_deadline, start + 72 * 1001);
    EXPECT_EQ(ym_shadow[ym_shadow_status], 0x01);
}

TEST(chip_timers, part_b_timer_registers_do_not_touch_the_timers) {
    sound_fixture_roms roms;
    sound_start(roms);
    chip_write(1, 0x27, 0x3F);
    chip_write(1, 0x24, 0xFF);
    chip_write(1, 0x26, 0xFF);
    EXPECT_EQ(timer_a_deadline, ym_timer_stopped);
    EXPECT_EQ(timer_b_deadline, ym_timer_stopped);
    EXPECT_EQ(ym_shadow[ym_shadow_control], 0);
    EXPECT_EQ(ym_shadow[ym_shadow_part_b + 0x27], 0x3F);
    EXPECT_EQ(ym_timer_a_period(), 1024 * 72);
    EXPECT_EQ(ym_data_writes, 0) << "only part A data writes count";
}

TEST(chip_timers, port_5_reads_the_shadow_at_the_part_a_latch) {
    sound_fixture_roms roms;
    sound_start(roms);
    sound_port_write(sound_cpu, 0x04, 0x12);
    EXPECT_EQ(sound_port_read(sound_cpu, 0x05), 0x00) << "never written since the reset";
    sound_port_write(sound_cpu, 0x05, 0x9C);
    chip_write(1, 0x12, 0x44); // part B's register 0x12 is another one
    sound_port_write(sound_cpu, 0x04, 0x12);
    EXPECT_EQ(sound_port_read(sound_cpu, 0x05), 0x9C);
    EXPECT_EQ(sound_port_read(sound_cpu, 0x07), 0x00);
    EXPECT_EQ(ym_shadow[ym_shadow_address_b], 0x12);
}

TEST(chip_timers, data_and_key_writes_are_counted) {
    sound_fixture_roms roms;
    sound_start(roms);
    chip_write(0, 0x28, 0x01);
    chip_write(0, 0x28, 0x00);
    chip_write(0, 0x30, 0x71);
    chip_write(1, 0x28, 0x01);
    sound_port_write(sound_cpu, 0x04, 0x28); // an address write alone counts nothing
    EXPECT_EQ(ym_data_writes, 3);
    EXPECT_EQ(ym_key_writes, 2);
}

TEST(chip_timers, port_6_renders_before_reading_the_adpcm_end_flags) {
    sound_fixture_roms roms;
    roms.samples = {std::vector<uint8_t>(0x1000, 0x08)};
    sound_start(roms);
    // ADPCM-A voice 0 over sample bytes 0x000-0x0FF: ends within 1,600 frames.
    chip_write(1, 0x00, 0x01);
    run_z80_until(72 * 2000 + 5);
    EXPECT_EQ(audio_frames_rendered, 0) << "the catch-up renders nothing";
    EXPECT_EQ(sound_port_read(sound_cpu, 0x06) & 0x01, 0x01);
    EXPECT_EQ(audio_frames_rendered, 2000);
    EXPECT_EQ(audio_ring_fill, 2000u);
}

TEST(chip_timers, writes_render_first_so_a_change_lands_on_its_sample) {
    sound_fixture_roms roms;
    sound_start(roms);
    reference_chip reference;
    // SSG channel A with tone and noise off holds its volume as a level; the
    // volume's address is written at frame 500, its data at frame 520.
    chip_write(0, 0x07, 0x3F);
    reference.write(0, 0x07, 0x3F);
    run_z80_until(72 * 500 + 30);
    sound_port_write(sound_cpu, 0x04, 0x08);
    EXPECT_EQ(audio_frames_rendered, 500);
    run_z80_until(72 * 520 + 30);
    sound_port_write(sound_cpu, 0x05, 0x0F);
    EXPECT_EQ(audio_frames_rendered, 520);
    std::vector<stereo_frame> expected = reference.render(520);
    reference.write(0, 0x08, 0x0F);
    const std::vector<stereo_frame> tone = reference.render(280);
    expected.insert(expected.end(), tone.begin(), tone.end());
    run_z80_until(72 * 800);
    std::vector<stereo_frame> pulled(800);
    ASSERT_EQ(audio_pull(pulled.data(), 800), 800u);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(pulled[i].left, expected[i].left) << i;
        ASSERT_EQ(pulled[i].right, expected[i].right) << i;
    }
    EXPECT_EQ(pulled[519].left, 0);
    EXPECT_NE(pulled[520].left, 0) << "the level starts on the sample of the write";
}

// Timer A interrupts a halted Z80 in mode 1; the handler counts and re-arms
// the flag with 0x15, which keeps the running deadline.
TEST(chip_timers, timer_interrupts_arrive_on_the_z80_clock) {
    sound_fixture_roms roms;
    std::vector<uint8_t>& rom = roms.system;
    place(rom, 0x0000, {0xC3, 0x00, 0x01}); // jp 0x0100
    place(rom, 0x0038,
          {0xF5,                                                        // push af
           0x3E, 0x15, 0xD3, 0x05,                                      // ld a,0x15; out (5),a
           0x3A, 0x00, 0xF8, 0x3C, 0x32, 0x00, 0xF8,                    // count at 0xF800
           0xF1, 0xFB, 0xED, 0x4D});                                    // pop af; ei; reti
    place(rom, 0x0100, {0x31, 0x00, 0x00, 0xED, 0x56,                   // ld sp,0; im 1
                        0x3E, 0x24, 0xD3, 0x04, 0x3E, 0xE8, 0xD3, 0x05, // reg 0x24 = 0xE8
                        0x3E, 0x25, 0xD3, 0x04, 0x3E, 0x00, 0xD3, 0x05, // reg 0x25 = 0: NA = 928
                        0x3E, 0x27, 0xD3, 0x04, 0x3E, 0x15, 0xD3, 0x05, // start A
                        0xFB, 0x76, 0x18, 0xFD});                       // ei; idle: halt; jr idle
    sound_start(roms);
    constexpr int64_t period = (1024 - 928) * 72;
    run_z80_until(200);
    ASSERT_NE(timer_a_deadline, ym_timer_stopped);
    const int64_t first = timer_a_deadline;
    // Each overflow is seen after the halted step in which it falls (4 cycles)
    // and taken in that step's check (13 cycles).
    std::vector<int64_t> entries;
    int64_t seen = z80_irq_entries;
    for (int64_t t = 200; entries.size() < 20 && t < first + 21 * period; ++t) {
        run_z80_until(t);
        if (z80_irq_entries != seen) entries.push_back(z80_time), seen = z80_irq_entries;
    }
    ASSERT_EQ(entries.size(), 20u);
    for (size_t k = 0; k < entries.size(); ++k) {
        const int64_t overflow = first + int64_t(k) * period;
        EXPECT_GE(entries[k], overflow + 4 + 13) << k;
        EXPECT_LT(entries[k], overflow + 4 + 4 + 13) << k;
    }
    run_z80_until(z80_time + 200);
    EXPECT_EQ(z80_ram[0], 20);
}

} // namespace
