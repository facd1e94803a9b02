#include "kits/ym2610/fm_engine.h"

#include <algorithm>

#include "kits/ym2610/fm_tables.h"
#include "kits/ym2610/ymfm_interface.h"

namespace {

// Samples per LFO counter step, by rate.
constexpr uint32_t lfo_periods[8] = {108, 77, 71, 67, 62, 44, 8, 5};
// Enabling the LFO starts its divider this far back: the first step takes
// two samples more than the rest.
constexpr int32_t lfo_first_step_delay = 2;
// AM depth as a right shift of the 0-126 triangle, by AMS.
constexpr uint8_t am_shifts[4] = {7, 3, 1, 0};
// Register slot offset (bits 2-3) to operator number.
constexpr uint8_t slot_operator[4] = {0, 2, 1, 3};

constexpr uint32_t special_voice = 2;

} // namespace

fm_engine::fm_engine(ymfm_interface& host, uint8_t channel_mask) : host(host) {
    host.engine = this;
    for (uint32_t v = 0; v < 6; v++)
        if (channel_mask & (1u << v)) fitted[fitted_count++] = uint8_t(v);
    reset();
}

void fm_engine::reset() {
    for (auto& v : voices) {
        v = fm_voice();
        for (auto& op : v.ops) op.reset();
    }
    for (auto& part_latches : frequency_latch) part_latches[0] = part_latches[1] = 0;
    for (int i = 0; i < 3; i++) special_fnumber[i] = special_block[i] = 0;
    lfo_control = 0;
    lfo_counter = pm_position = 0;
    lfo_divider = -lfo_first_step_delay;
    lfo_am = 126;
    envelope_divider = envelope_counter = 0;
    mode = 0;
    timer_a_value = 0;
    timer_b_value = 0;
    status_flags = 0;
    irq_state = false;
    csm_pending = false;
    keys_dirty = false;
    ssg_clear_due = false;
    quiet = quiet_checked = false;
    quiet_samples = 0;
    ssg_eg_operators = 0;
    for (uint32_t v = 0; v < 6; v++) update_voice_frequency(v);
}

void fm_engine::write(uint32_t part, uint32_t reg, uint8_t data) {
    leave_quiet();
    if (part == 0 && reg < 0x30) {
        switch (reg) {
        case 0x22: { // LFO enable and rate
            // Pitch modulation stops or resumes at once; the counter is
            // cleared by the samples taken while disabled, not by the write.
            bool switched = (data ^ lfo_control) & 8;
            lfo_control = data;
            if (switched)
                for (uint32_t v = 0; v < 6; v++) update_voice_frequency(v);
            break;
        }
        case 0x24: timer_a_value = uint16_t((timer_a_value & 3) | (data << 2)); break;
        case 0x25: timer_a_value = uint16_t((timer_a_value & 0x3fc) | (data & 3)); break;
        case 0x26: timer_b_value = data; break;
        case 0x27: host.sync_mode_write(data); break;
        case 0x28: { // key on/off
            if ((data & 3) == 3) break;
            uint32_t v = (data & 3) + 3 * ((data >> 2) & 1);
            voices[v].key_bits = data >> 4;
            keys_dirty = true;
            break;
        }
        default: break;
        }
        return;
    }
    if (reg < 0x30 || (reg & 3) == 3) return;
    uint32_t v = (reg & 3) + 3 * part;
    fm_voice& voice = voices[v];

    if (reg < 0xa0) {
        fm_operator& op = voice.ops[slot_operator[(reg >> 2) & 3]];
        switch (reg & 0xf0) {
        case 0x30:
            op.detune = (data >> 4) & 7;
            op.multiple = data & 15;
            break;
        case 0x40: op.total_level = uint16_t((data & 0x7f) << 3); break;
        case 0x50:
            op.key_scale = data >> 6;
            op.attack_rate = data & 0x1f;
            break;
        case 0x60:
            op.am_mask = (data & 0x80) ? ~0u : 0;
            op.decay_rate = data & 0x1f;
            break;
        case 0x70: op.sustain_rate = data & 0x1f; break;
        case 0x80: {
            uint32_t sl = data >> 4;
            op.sustain_level = uint16_t((sl == 15 ? 31 : sl) << 5);
            op.release_rate = data & 15;
            break;
        }
        case 0x90:
            op.ssg_eg = data & 15;
            // The inversion is cleared while SSG-EG is off, from the next sample on.
            if (!(data & 8)) ssg_clear_due = true;
            count_ssg_eg();
            break;
        }
        op.refresh_volume();
        op.update_rates();
        update_voice_frequency(v);
        return;
    }

    switch (reg & 0xfc) {
    case 0xa0:
    case 0xa8:
    case 0xa4:
    case 0xac: {
        // The high byte waits in a latch (one per part for 0xA4-0xA6, one
        // for 0xAC-0xAE); a low byte write takes it and empties it, and a
        // low byte with nothing latched is dropped.
        uint32_t group = (reg >> 3) & 1;
        if (reg & 4) {
            frequency_latch[part][group] = uint16_t(0x100 | data);
            break;
        }
        uint16_t latch = frequency_latch[part][group];
        if (!(latch & 0x100)) break;
        frequency_latch[part][group] = 0;
        uint16_t fnumber = uint16_t(((latch & 7) << 8) | data);
        uint8_t block = (latch >> 3) & 7;
        if (!group) {
            voice.fnumber = fnumber;
            voice.block = block;
            update_voice_frequency(v);
        } else if (part == 0) {
            special_fnumber[reg & 3] = fnumber;
            special_block[reg & 3] = block;
            update_voice_frequency(special_voice);
        }
        break;
    }
    case 0xb0:
        voice.feedback = (data >> 3) & 7;
        voice.algorithm = data & 7;
        break;
    case 0xb4:
        voice.left = data & 0x80;
        voice.right = data & 0x40;
        voice.am_shift = am_shifts[(data >> 4) & 3];
        voice.pms = data & 7;
        update_voice_frequency(v);
        break;
    }
}

void fm_engine::update_voice_frequency(uint32_t v) {
    for (uint32_t op = 0; op < 4; op++) update_operator_frequency(v, op);
}

void fm_engine::update_operator_frequency(uint32_t v, uint32_t op) {
    fm_voice& voice = voices[v];
    fm_operator& o = voice.ops[op];
    uint32_t fnumber = voice.fnumber, block = voice.block;
    // In voice-2 mode operators 1-3 take their own frequencies (0xA9, 0xAA, 0xA8).
    if (v == special_voice && (mode & 0xc0) && op < 3) {
        static constexpr uint8_t source[3] = {1, 2, 0};
        fnumber = special_fnumber[source[op]];
        block = special_block[source[op]];
    }
    uint8_t keycode = uint8_t(fm_keycode(block, fnumber));
    bool rates_changed = keycode != o.keycode;
    o.fnumber = uint16_t(fnumber);
    o.block = uint8_t(block);
    o.keycode = keycode;
    if (rates_changed) o.update_rates();
    int32_t pm = (voice.pms && (lfo_control & 8)) ? fm_pm_adjust(fnumber, voice.pms, pm_position) : 0;
    o.update_step(pm);
}

void fm_engine::mode_write(uint8_t data) {
    uint8_t old = mode;
    mode = data;
    if (data & 0x10) status_flags &= ~1;
    if (data & 0x20) status_flags &= ~2;
    if ((data & 1) && !(old & 1)) host.set_timer(0, int32_t(144 * (1024 - timer_a_value)));
    if (!(data & 1) && (old & 1)) host.set_timer(0, -1);
    if ((data & 2) && !(old & 2)) host.set_timer(1, int32_t(2304 * (256 - timer_b_value)));
    if (!(data & 2) && (old & 2)) host.set_timer(1, -1);
    if ((data ^ old) & 0xc0) update_voice_frequency(special_voice);
    host.sync_check_interrupts();
}

void fm_engine::check_interrupts() {
    bool irq = (status_flags & 3) != 0;
    if (irq != irq_state) {
        irq_state = irq;
        host.update_irq(irq);
    }
}

void fm_engine::timer_expired(uint32_t which) {
    leave_quiet();
    if (which == 0) {
        if (!(mode & 1)) return;
        if (mode & 4) status_flags |= 1;
        // CSM: each timer A overflow keys voice 2's operators for one sample.
        if ((mode & 0xc0) == 0x80) {
            csm_pending = true;
            keys_dirty = true;
        }
        host.set_timer(0, int32_t(144 * (1024 - timer_a_value)));
    } else {
        if (!(mode & 2)) return;
        if (mode & 8) status_flags |= 2;
        host.set_timer(1, int32_t(2304 * (256 - timer_b_value)));
    }
    host.sync_check_interrupts();
}

void fm_engine::apply_keys() {
    for (uint32_t v = 0; v < 6; v++) {
        fm_voice& voice = voices[v];
        uint32_t want = voice.key_bits;
        if (v == special_voice && csm_pending) want = 15;
        for (uint32_t op = 0; op < 4; op++) {
            bool on = (want >> op) & 1;
            if (on && !voice.ops[op].keyed)
                voice.ops[op].key_on();
            else if (!on && voice.ops[op].keyed)
                voice.ops[op].key_off();
        }
    }
    // A CSM key-on lasts one sample; the next sample goes back to the register.
    keys_dirty = csm_pending;
    csm_pending = false;
}

void fm_engine::clock_lfo() {
    // Stopped, the counter is held at 0: full AM depth, no PM. The first
    // step after a start takes longer than the rest.
    if (!(lfo_control & 8)) {
        if (lfo_counter == 0 && lfo_divider == -lfo_first_step_delay) return; // at rest already
        lfo_counter = 0;
        lfo_divider = -lfo_first_step_delay;
    } else if (++lfo_divider >= int32_t(lfo_periods[lfo_control & 7])) {
        lfo_divider = 0;
        lfo_counter = (lfo_counter + 1) & 127;
    }
    // AM is an inverted triangle, 0-126.
    lfo_am = (lfo_counter & 64) ? (lfo_counter & 63) << 1 : 126 - ((lfo_counter & 63) << 1);
    uint32_t position = lfo_counter >> 2;
    if (position != pm_position) {
        pm_position = position;
        for (uint32_t v = 0; v < 6; v++)
            if (voices[v].pms) update_voice_frequency(v);
    }
}

void fm_engine::clear_ssg_inversions() {
    ssg_clear_due = false;
    for (auto& voice : voices)
        for (auto& op : voice.ops)
            if (!(op.ssg_eg & 8) && op.ssg_inverted) {
                op.ssg_inverted = false;
                op.refresh_volume();
            }
}

void fm_engine::count_ssg_eg() {
    ssg_eg_operators = 0;
    for (uint32_t i = 0; i < fitted_count; i++)
        for (const auto& op : voices[fitted[i]].ops) ssg_eg_operators += (op.ssg_eg & 8) ? 1 : 0;
}

int32_t fm_engine::voice_output(fm_voice& voice, uint32_t am) {
    // A voice whose every operator is attenuated past the point where any
    // wave reads 0 is silent for every algorithm and modulation; only the
    // phases and operator 1's feedback history move on.
    if (std::min({voice.ops[0].volume, voice.ops[1].volume, voice.ops[2].volume, voice.ops[3].volume}) >=
        fm_silent_attenuation) {
        for (auto& op : voice.ops) op.phase = (op.phase + op.step) & 0xfffff;
        voice.feedback_history[1] = voice.feedback_history[0];
        voice.feedback_history[0] = 0;
        return 0;
    }
    // Each operator advances its phase and takes its attenuation for this sample.
    uint32_t voice_am = am >> voice.am_shift;
    uint32_t phase[4], att[4];
    auto prepare = [&](int i) {
        fm_operator& op = voice.ops[i];
        op.phase = (op.phase + op.step) & 0xfffff;
        phase[i] = op.phase >> 10;
        att[i] = std::min(op.volume + (voice_am & op.am_mask), 0x3ffu);
    };
    prepare(0);
    prepare(1);
    prepare(2);
    prepare(3);
    auto wave = [&](int i, int32_t modulation) { return fm_wave(phase[i] + uint32_t(modulation), att[i]); };

    int32_t fb =
        voice.feedback ? (voice.feedback_history[0] + voice.feedback_history[1]) >> (10 - voice.feedback) : 0;
    int32_t o1 = wave(0, fb);
    voice.feedback_history[1] = voice.feedback_history[0];
    voice.feedback_history[0] = o1;

    int32_t o2, o3, o4;
    switch (voice.algorithm) {
    case 0: // 1 > 2 > 3 > 4
        o2 = wave(1, o1 >> 1);
        o3 = wave(2, o2 >> 1);
        o4 = wave(3, o3 >> 1);
        return o4 >> 1;
    case 1: // (1 + 2) > 3 > 4
        o2 = wave(1, 0);
        o3 = wave(2, (o1 + o2) >> 1);
        o4 = wave(3, o3 >> 1);
        return o4 >> 1;
    case 2: // (1 + (2 > 3)) > 4
        o2 = wave(1, 0);
        o3 = wave(2, o2 >> 1);
        o4 = wave(3, (o1 + o3) >> 1);
        return o4 >> 1;
    case 3: // ((1 > 2) + 3) > 4
        o2 = wave(1, o1 >> 1);
        o3 = wave(2, 0);
        o4 = wave(3, (o2 + o3) >> 1);
        return o4 >> 1;
    case 4: // (1 > 2) + (3 > 4)
        o2 = wave(1, o1 >> 1);
        o3 = wave(2, 0);
        o4 = wave(3, o3 >> 1);
        return (o2 >> 1) + (o4 >> 1);
    case 5: // 1 > 2, 1 > 3, 1 > 4
        o2 = wave(1, o1 >> 1);
        o3 = wave(2, o1 >> 1);
        o4 = wave(3, o1 >> 1);
        return (o2 >> 1) + (o3 >> 1) + (o4 >> 1);
    case 6: // (1 > 2) + 3 + 4
        o2 = wave(1, o1 >> 1);
        o3 = wave(2, 0);
        o4 = wave(3, 0);
        return (o2 >> 1) + (o3 >> 1) + (o4 >> 1);
    default: // 1 + 2 + 3 + 4
        o2 = wave(1, 0);
        o3 = wave(2, 0);
        o4 = wave(3, 0);
        return (o1 >> 1) + (o2 >> 1) + (o3 >> 1) + (o4 >> 1);
    }
}

bool fm_engine::all_released() const {
    if (keys_dirty || ssg_clear_due || (lfo_control & 8)) return false;
    for (uint32_t i = 0; i < fitted_count; i++)
        for (const auto& op : voices[fitted[i]].ops)
            if (op.state != envelope_state::release || op.attenuation != 0x3ff) return false;
    return true;
}

void fm_engine::leave_quiet() {
    quiet = quiet_checked = false;
    if (!quiet_samples) return;
    // Each quiet sample added its step to every phase and fed 0 back.
    for (uint32_t i = 0; i < fitted_count; i++) {
        fm_voice& voice = voices[fitted[i]];
        for (auto& op : voice.ops) op.phase = uint32_t((op.phase + op.step * quiet_samples) & 0xfffff);
        voice.feedback_history[1] = quiet_samples > 1 ? 0 : voice.feedback_history[0];
        voice.feedback_history[0] = 0;
    }
    // The LFO was stopped throughout, so it is held at its start.
    clock_lfo();
    quiet_samples = 0;
}

void fm_engine::generate(int32_t& left, int32_t& right) {
    if (!quiet_checked) {
        quiet = all_released();
        quiet_checked = true;
    }
    if (quiet) {
        // A stopped LFO and a released operator stay as they are.
        ++quiet_samples;
        if (++envelope_divider == 3) {
            envelope_divider = 0;
            envelope_counter++;
        }
        return;
    }
    // The voices may come to rest during this sample.
    quiet_checked = false;
    if (keys_dirty) apply_keys();
    if (ssg_clear_due) clear_ssg_inversions();
    clock_lfo();

    // SSG-EG looks at every sample; the envelope itself steps every third.
    if (ssg_eg_operators)
        for (uint32_t i = 0; i < fitted_count; i++)
            for (auto& op : voices[fitted[i]].ops) op.clock_ssg_eg();
    if (++envelope_divider == 3) {
        envelope_divider = 0;
        envelope_counter++;
        for (uint32_t i = 0; i < fitted_count; i++)
            for (auto& op : voices[fitted[i]].ops) op.clock_envelope(envelope_counter);
    }

    uint32_t am = lfo_am;

    for (uint32_t i = 0; i < fitted_count; i++) {
        fm_voice& voice = voices[fitted[i]];
        int32_t out = voice_output(voice, am);
        if (voice.left) left += out;
        if (voice.right) right += out;
    }
}
