#include "kits/ym2610/ssg.h"

#include <algorithm>

namespace {

// DAC output for each of the 32 logarithmic levels (about 1.5 dB apart).
constexpr int32_t dac_levels[32] = {0,    32,   78,   141,  178,  222,  262,  306,   369,   441,  509,
                                    585,  701,  836,  965,  1112, 1334, 1595, 1853,  2146,  2576, 3081,
                                    3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382};

} // namespace

void ssg_unit::reset() {
    *this = ssg_unit();
    // Reset leaves the envelope where a write of shape 0 would: at the top of
    // its first fall, which a channel in envelope mode plays at once.
    restart_envelope();
}

void ssg_unit::write(uint32_t reg, uint8_t data) {
    catch_up();
    reg &= 15;
    regs[reg] = data;
    // A period of 0 acts as 1; the noise generator shifts at half the tone rate.
    if (reg < 6) {
        uint32_t c = reg >> 1;
        tone_period[c] = std::max(1u, uint32_t(regs[2 * c] | ((regs[2 * c + 1] & 15) << 8)));
    } else if (reg == 6) {
        noise_period = 2 * std::max(1u, uint32_t(regs[6] & 0x1f));
    } else if (reg == 11 || reg == 12) {
        envelope_period = std::max(1u, uint32_t(regs[11] | (regs[12] << 8)));
    } else if (reg == 13) {
        restart_envelope();
    }
    output = mix();
    plan_next_event();
}

namespace {

// Steps until a counter reaches its period; one that a smaller period has
// left beyond it fires on the next step.
uint32_t steps_to_fire(uint32_t count, uint32_t period) { return count < period ? period - count : 1; }

// Moves a counter on by `steps` and returns how often it fired.
uint32_t advance(uint32_t& count, uint32_t period, uint32_t steps) {
    uint32_t first = steps_to_fire(count, period);
    if (steps < first) {
        count += steps;
        return 0;
    }
    steps -= first;
    count = steps % period;
    return 1 + steps / period;
}

} // namespace

void ssg_unit::plan_next_event() {
    // Only counters that can change the output bound the quiet stretch: a
    // channel at level 0 is silent whatever its tone and noise do, and a
    // holding envelope no longer moves.
    uint8_t mixer = regs[7];
    uint32_t next = ~0u;
    bool noise_heard = false;
    for (int c = 0; c < 3; c++) {
        if (!(regs[8 + c] & 0x1f)) continue;
        if (!(mixer & (1 << c))) next = std::min(next, steps_to_fire(tone_count[c], tone_period[c]));
        if (!(mixer & (8 << c))) noise_heard = true;
    }
    if (noise_heard) next = std::min(next, steps_to_fire(noise_count, noise_period));
    if (((regs[8] | regs[9] | regs[10]) & 0x10) && !envelope_holding)
        next = std::min(next, steps_to_fire(envelope_count, envelope_period));
    next_event = std::min(next, 1u << 16);
}

void ssg_unit::shift_noise(uint32_t n) {
    // The 17-bit register shifts right and takes bit 0 XOR bit 3 in at the
    // top. Up to 14 new bits come from bits still in the register, so they
    // can be made together.
    constexpr uint32_t most = 14;
    for (; n >= most; n -= most) {
        uint32_t fresh = (noise_state ^ (noise_state >> 3)) & ((1u << most) - 1);
        noise_state = (noise_state >> most) | (fresh << (17 - most));
    }
    for (; n; n--) noise_state = (noise_state >> 1) | (((noise_state ^ (noise_state >> 3)) & 1) << 16);
}

void ssg_unit::catch_up() {
    for (int c = 0; c < 3; c++) tone_out[c] ^= advance(tone_count[c], tone_period[c], pending) & 1;
    shift_noise(advance(noise_count, noise_period, pending));
    for (uint32_t n = advance(envelope_count, envelope_period, pending); n && !envelope_holding; n--)
        step_envelope();
    pending = 0;
}

void ssg_unit::fire_events() {
    catch_up();
    output = mix();
    plan_next_event();
}

void ssg_unit::restart_envelope() {
    envelope_position = 0;
    envelope_holding = false;
    envelope_rising = regs[13] & 4;
    envelope_level = envelope_rising ? 0 : 31;
}

void ssg_unit::step_envelope() {
    if (envelope_holding) return;
    if (++envelope_position < 32) {
        envelope_level = envelope_rising ? envelope_position : 31 - envelope_position;
        return;
    }
    uint8_t shape = regs[13];
    if (!(shape & 8)) { // shapes 0-7: one ramp, then silence
        envelope_holding = true;
        envelope_level = 0;
    } else if (shape & 1) { // hold at the end, flipped by alternate
        envelope_holding = true;
        bool top = envelope_rising ^ bool(shape & 2);
        envelope_level = top ? 31 : 0;
    } else {
        if (shape & 2) envelope_rising = !envelope_rising;
        envelope_position = 0;
        envelope_level = envelope_rising ? 0 : 31;
    }
}

int32_t ssg_unit::mix() const {
    int32_t sum = 0;
    uint8_t mixer = regs[7];
    for (int c = 0; c < 3; c++) {
        bool tone = tone_out[c] | ((mixer >> c) & 1);
        bool noise = (noise_state & 1) | ((mixer >> (c + 3)) & 1);
        if (!(tone && noise)) continue;
        uint8_t amplitude = regs[8 + c];
        uint32_t level;
        if (amplitude & 0x10)
            level = envelope_level;
        else
            level = (amplitude & 15) ? 2 * (amplitude & 15) + 1 : 0;
        sum += dac_levels[level];
    }
    return sum;
}
