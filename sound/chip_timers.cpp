/*
 * Lets the Z80 program the sound chip and read its status, with timers A and B derived from
 * z80_time instead of being run by the chip. A port write first settles the overflows up to
 * z80_time, then updates the shadow, renders the samples already due and at last reaches the chip.
 * The control register starts and stops the two deadlines, and update_ym_timers turns passed
 * deadlines into status flags.
 */
#include "sound/chip_timers.h"

#include <cstdio>
#include <cstring>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "sound/sound_schedule.h"
#include "sound/ym_bridge.h"

namespace {

constexpr int64_t timer_b_sample_count = 16; // timer B counts every 16 samples

constexpr uint8_t reg_timer_a_high = 0x24;
constexpr uint8_t reg_timer_a_low = 0x25;
constexpr uint8_t reg_timer_b = 0x26;
constexpr uint8_t reg_timer_control = 0x27;
constexpr uint8_t reg_key_on = 0x28;

// Bits of the timer control register 0x27.
constexpr uint8_t control_start_a = 0x01;
constexpr uint8_t control_start_b = 0x02;
constexpr uint8_t control_enable_a = 0x04;
constexpr uint8_t control_enable_b = 0x08;
constexpr uint8_t control_reset_a = 0x10;
constexpr uint8_t control_reset_b = 0x20;

constexpr uint8_t status_a = 0x01;
constexpr uint8_t status_b = 0x02;

uint8_t part_a_register(uint8_t r) { return ym_shadow[ym_shadow_part_a + r]; }

void timer_control_write(uint8_t value) {
    // The previous control value comes from its own shadow slot, because ym_port_write has already
    // put the new one into part A register 0x27.
    const uint8_t old = ym_shadow[ym_shadow_control];
    uint8_t& status = ym_shadow[ym_shadow_status];
    if (audio_trace)
        std::fprintf(stderr, "[ym] f=%lld timer ctrl %02X ctrl=%02X status=%02X\n",
                     static_cast<long long>(cpu_state.cycle_count / frame_cycles), value, old, status);
    // A start bit that stays set keeps the running deadline.
    if ((value & control_start_a) && !(old & control_start_a))
        timer_a_deadline = z80_time + ym_timer_a_period();
    if ((value & control_start_b) && !(old & control_start_b))
        timer_b_deadline = z80_time + ym_timer_b_period();
    if (!(value & control_start_a)) timer_a_deadline = ym_timer_stopped;
    if (!(value & control_start_b)) timer_b_deadline = ym_timer_stopped;
    // A reset bit clears its flag and leaves the deadline alone, so a running timer keeps its
    // phase.
    if (value & control_reset_a) status &= uint8_t(~status_a);
    if (value & control_reset_b) status &= uint8_t(~status_b);
    ym_shadow[ym_shadow_control] = value;
}

} // namespace

uint8_t ym_shadow[ym_shadow_size];
int64_t timer_a_deadline = ym_timer_stopped;
int64_t timer_b_deadline = ym_timer_stopped;
int64_t ym_data_writes;
int64_t ym_key_writes;

int64_t ym_timer_a_period() {
    // Register 0x24 holds the upper eight bits of a ten-bit count, 0x25 the lower two. With 0xFF
    // and 3, na is 1023 and the period 72 cycles; with 0 it is 1024 * 72 = 73,728. The period is
    // never zero, which the loop in update_ym_timers needs in order to end.
    const int64_t na = part_a_register(reg_timer_a_high) * 4 + (part_a_register(reg_timer_a_low) & 3);
    return (1024 - na) * z80_cycles_per_audio_frame;
}

int64_t ym_timer_b_period() {
    const int64_t nb = part_a_register(reg_timer_b);
    return (256 - nb) * timer_b_sample_count * z80_cycles_per_audio_frame;
}

void chip_timers_reset() {
    std::memset(ym_shadow, 0, sizeof ym_shadow);
    timer_a_deadline = ym_timer_stopped;
    timer_b_deadline = ym_timer_stopped;
}

void update_ym_timers() {
    // A deadline far behind catches up one period at a time.
    const uint8_t control = ym_shadow[ym_shadow_control];
    while (timer_a_deadline <= z80_time) {
        // The enable bit gates the flag alone; without it the timer still reloads.
        if (control & control_enable_a) ym_shadow[ym_shadow_status] |= status_a;
        // Counting from the old deadline, not from z80_time, keeps the phase: a deadline of 1000
        // with a period of 72 moves to 1072 even when z80_time is 1010.
        timer_a_deadline += ym_timer_a_period();
    }
    while (timer_b_deadline <= z80_time) {
        if (control & control_enable_b) ym_shadow[ym_shadow_status] |= status_b;
        timer_b_deadline += ym_timer_b_period();
    }
}

uint8_t ym_port_read(uint8_t port) {
    update_ym_timers();
    switch (port & 0x0F) {
    case 4: return ym_shadow[ym_shadow_status]; // never a busy bit
    case 5: return part_a_register(ym_shadow[ym_shadow_address_a]);
    case 6:
        // The ADPCM end flags depend on how far the chip has played.
        audio_render_until_now();
        return ym_bridge_read(2);
    default: return 0;
    }
}

void ym_port_write(uint8_t port, uint8_t value) {
    // Overflows due before this write must be settled under the old control value and periods.
    update_ym_timers();
    const int part = (port >> 1) & 1;
    if (!(port & 1)) {
        ym_shadow[ym_shadow_address_a + part] = value;
    } else {
        const uint8_t reg = ym_shadow[ym_shadow_address_a + part];
        ym_shadow[ym_shadow_part_a + part * 256 + reg] = value;
        if (part == 0) {
            ++ym_data_writes;
            if (reg == reg_key_on) ++ym_key_writes;
            if (reg == reg_timer_control) timer_control_write(value);
        }
    }
    // The chip plays every sample due so far with the registers as they were.
    audio_render_until_now();
    ym_bridge_write(port & 3, value);
}
