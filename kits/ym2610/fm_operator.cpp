#include "kits/ym2610/fm_operator.h"

#include "kits/ym2610/fm_tables.h"

#include <algorithm>

void fm_operator::reset() { *this = fm_operator(); }

void fm_operator::update_rates() {
    uint32_t scaled = keycode >> (3 - key_scale);
    auto rate = [scaled](uint32_t r) -> uint8_t {
        return r == 0 ? 0 : uint8_t(std::min(63u, 2 * r + scaled));
    };
    rates[int(envelope_state::attack)] = rate(attack_rate);
    rates[int(envelope_state::decay)] = rate(decay_rate);
    rates[int(envelope_state::sustain)] = rate(sustain_rate);
    rates[int(envelope_state::release)] = rate(2 * release_rate + 1);
}

void fm_operator::update_step(int32_t pm_adjust) {
    uint32_t f = uint32_t((int32_t(fnumber) << 1) + pm_adjust) & 0xfff;
    uint32_t inc = (f << block) >> 2;
    int32_t dt = fm_tables.detune[detune & 3][keycode];
    if (detune & 4) dt = -dt;
    inc = (inc + uint32_t(dt)) & 0x1ffff;
    step = multiple ? inc * multiple : inc >> 1;
}

void fm_operator::key_on() {
    keyed = true;
    state = envelope_state::attack;
    phase = 0;
    // The inversion is latched at key on from the shape then in force.
    ssg_inverted = (ssg_eg & 0xc) == 0xc;
    if (rates[int(envelope_state::attack)] >= 62) attenuation = 0;
    refresh_volume();
}

void fm_operator::key_off() {
    keyed = false;
    // Leaving an inverted SSG-EG keeps the level heard so far.
    if (state != envelope_state::release) attenuation = uint16_t(envelope_output());
    state = envelope_state::release;
    refresh_volume();
}

void fm_operator::clock_envelope(uint32_t counter) {
    // Released all the way down, nothing moves any more.
    if (state == envelope_state::release && attenuation == 0x3ff) return;
    if (state == envelope_state::attack && attenuation == 0) state = envelope_state::decay;
    if (state == envelope_state::decay && attenuation >= sustain_level) state = envelope_state::sustain;

    uint32_t rate = rates[int(state)];
    uint32_t inc = fm_envelope_step(rate, counter);
    if (inc == 0) return;
    int32_t a = attenuation;
    if (state == envelope_state::attack) {
        if (rate < 62) a += (~a * int32_t(inc)) >> 4;
    } else if (ssg_eg & 8) {
        if (a < 0x200) a += 4 * inc;
    } else {
        a += inc;
    }
    attenuation = uint16_t(std::min(a, 0x3ff));
    refresh_volume();
}

void fm_operator::clock_ssg_eg() {
    if (!(ssg_eg & 8) || attenuation < 0x200) return;
    if (state == envelope_state::release) {
        // Past the midpoint a released SSG-EG envelope goes silent at once.
        attenuation = 0x3ff;
        refresh_volume();
        return;
    }
    if (ssg_eg & 1) {
        // Holding shapes stop at the end, silent unless the final level is inverted.
        ssg_inverted = bool(ssg_eg & 2) != bool(ssg_eg & 4);
        if (state != envelope_state::attack) attenuation = ssg_inverted ? 0x200 : 0x3ff;
        refresh_volume();
        return;
    }
    // Repeating shapes run the attack again; alternating ones flip the wave,
    // the others restart the phase.
    if (ssg_eg & 2)
        ssg_inverted = !ssg_inverted;
    else
        phase = 0;
    if (state != envelope_state::attack) {
        if (rates[int(envelope_state::attack)] >= 62) {
            attenuation = 0;
            state = envelope_state::decay;
        } else {
            state = envelope_state::attack;
        }
    }
    refresh_volume();
}
