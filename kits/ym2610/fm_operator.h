// One FM operator: phase generator and envelope generator state.
#pragma once

#include <cstdint>

enum class envelope_state : uint8_t { attack, decay, sustain, release };

struct fm_operator {
    // An envelope past this level gives nothing, even where SSG-EG inverts it.
    static constexpr uint32_t quiet_envelope = 0x380;

    // Register fields.
    uint8_t detune = 0;      // 3 bits, bit 2 negates
    uint8_t multiple = 0;    // 4 bits, 0 means one half
    uint8_t key_scale = 0;   // 2 bits
    uint8_t attack_rate = 0; // 5 bits
    uint8_t decay_rate = 0;  // 5 bits
    uint8_t sustain_rate = 0;
    uint8_t release_rate = 0; // 4 bits
    uint8_t ssg_eg = 0;       // bit 3 enable, bits 2-0 shape
    uint32_t am_mask = 0;     // all ones when AM applies to this operator
    uint16_t total_level = 0; // TL << 3
    uint16_t sustain_level = 0;

    // Frequency this operator runs at (its voice's, or its own in voice-2 mode).
    uint16_t fnumber = 0;
    uint8_t block = 0;
    uint8_t keycode = 0;

    // Running state.
    uint32_t phase = 0; // 20 bits
    uint32_t step = 0;  // phase increment per sample
    uint16_t attenuation = 0x3ff;
    envelope_state state = envelope_state::release;
    bool keyed = false;
    // SSG-EG output inversion: taken from the shape at key on, flipped by
    // alternating shapes and set by holding ones at each end of the shape,
    // cleared when SSG-EG is switched off.
    bool ssg_inverted = false;
    uint8_t rates[4] = {};   // effective rate per envelope state
    uint32_t volume = 0x3ff; // envelope_output() + total_level (0x3ff when quiet), kept current

    void reset();
    void update_rates();
    void update_step(int32_t pm_adjust);
    void key_on();
    void key_off();
    void clock_envelope(uint32_t counter);
    void clock_ssg_eg();
    void refresh_volume() { volume = attenuation > quiet_envelope ? 0x3ff : envelope_output() + total_level; }
    // 10-bit attenuation before TL and AM: the envelope, inverted under SSG-EG.
    uint32_t envelope_output() const {
        uint32_t a = attenuation;
        if (ssg_inverted && state != envelope_state::release) a = (0x200 - a) & 0x3ff;
        return a;
    }
};
