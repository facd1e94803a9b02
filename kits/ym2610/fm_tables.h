// Lookup tables of the FM operator, built once at start-up.
#pragma once

#include <cstdint>

struct fm_table_set {
    // -log2(|sin|) over the whole wave, 4.8 fixed point; bit 15 is the sign.
    uint16_t log_sine[1024];
    // 2^(-x) mantissas: (exp | 0x400) << 2 for the fractional part x.
    uint16_t exponent[256];
    // Detune offset by |DT| (0-3) and keycode (0-31).
    uint8_t detune[4][32];
    // Envelope step patterns: eight 4-bit steps per rate, index 0 lowest.
    uint32_t envelope_steps[64];
    // LFO pitch depth per PMS and position within the rising eighth: two
    // right shifts (one per nibble) of the top seven F-number bits.
    uint8_t pm_shifts[8][8];

    fm_table_set();
};

extern const fm_table_set fm_tables;

// Magnitude-with-sign output of one operator for a 10-bit phase and a
// 10-bit attenuation (0 loudest).
inline int32_t fm_wave(uint32_t phase, uint32_t attenuation) {
    uint32_t entry = fm_tables.log_sine[phase & 0x3ff];
    uint32_t level = (entry & 0x7fff) + (attenuation << 2);
    int32_t value = fm_tables.exponent[level & 0xff] >> (level >> 8);
    int32_t negative = -int32_t(entry >> 15);
    return (value ^ negative) - negative;
}

// From this attenuation on, fm_wave gives 0 for every phase: the exponent
// entries stay below 2^13 and the shift is at least 13.
constexpr uint32_t fm_silent_attenuation = 13 * 256 / 4;

// Keycode (block and the top F-number bits) that scales rates and detune.
inline uint32_t fm_keycode(uint32_t block, uint32_t fnumber) {
    static constexpr uint8_t note[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
    return (block << 2) | note[fnumber >> 7];
}

// Step to add to an envelope this tick: rate 0-63, global tick counter.
inline uint32_t fm_envelope_step(uint32_t rate, uint32_t counter) {
    uint32_t shift = rate < 44 ? 11 - (rate >> 2) : 0;
    if (counter & ((1u << shift) - 1)) return 0;
    return (fm_tables.envelope_steps[rate] >> (((counter >> shift) & 7) * 4)) & 0xf;
}

// Signed adjustment to F-number << 1 for LFO pitch position 0-31.
int32_t fm_pm_adjust(uint32_t fnumber, uint32_t pms, uint32_t position);
