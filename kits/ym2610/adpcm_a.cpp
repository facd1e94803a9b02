#include "kits/ym2610/adpcm_a.h"

#include "kits/ym2610/ymfm_interface.h"

namespace {

constexpr int16_t step_sizes[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                                    55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                                    190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                                    658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int8_t index_shift[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
// The end is compared on the low 20 bits of the byte address (1 MB): the
// nibble address's low 21 bits.
constexpr uint32_t end_compare_mask = 0x1fffff;
// Level and pan after reset: both sides, voice level 0x1F.
constexpr uint8_t level_pan_at_reset = 0xdf;

} // namespace

void adpcm_a_unit::reset() {
    for (auto& v : voices) v = voice();
    for (auto& r : regs) r = 0;
    for (uint32_t v = 0; v < 6; v++) regs[0x08 + v] = level_pan_at_reset;
    playing = stopping = 0;
    flags = 0;
    sum_left = sum_right = 0;
}

void adpcm_a_unit::write(uint32_t reg, uint8_t data) {
    if (reg >= 0x30) return;
    regs[reg] = data;
    if (reg == 0x00) {
        for (uint32_t v = 0; v < 6; v++) {
            if (!(data & (1u << v))) continue;
            if (data & 0x80) { // dump: the voice stops at its next decode slot
                playing &= uint8_t(~(1u << v));
                stopping |= uint8_t(1u << v);
            } else {
                stopping &= uint8_t(~(1u << v));
                start(v);
            }
        }
    } else if (reg == 0x01) {
        for (uint32_t v = 0; v < 6; v++) update_level(v);
    } else if (reg >= 0x08 && reg <= 0x0d) {
        update_level(reg - 0x08);
    } else if ((reg & 0xf0) == 0x20 && (reg & 7) < 6) {
        update_stop(reg & 7); // the end is live: a playing voice stops at the new one
    }
    update_sums();
}

void adpcm_a_unit::start(uint32_t v) {
    voice& vc = voices[v];
    uint32_t start = uint32_t(regs[0x10 + v] | (regs[0x18 + v] << 8));
    vc.address = start << 9;
    update_stop(v);
    vc.accumulator = 0;
    vc.step_index = 0;
    vc.level = 0;
    playing |= uint8_t(1u << v);
}

void adpcm_a_unit::update_stop(uint32_t v) {
    // The voice stops when the low 20 bits of its byte address reach the block
    // after the end block; the top four bits of start and end take no part.
    // A start above the end therefore plays on upward past the next 1 MB
    // boundary until those 20 bits come round, rather than wrapping.
    uint32_t end = uint32_t(regs[0x20 + v] | (regs[0x28 + v] << 8));
    voices[v].stop = ((end + 1) << 9) & end_compare_mask;
}

void adpcm_a_unit::update_level(uint32_t v) {
    voice& vc = voices[v];
    int32_t attenuation = ((regs[0x08 + v] & 0x1f) ^ 0x1f) + ((regs[0x01] & 0x3f) ^ 0x3f);
    if (attenuation >= 63) {
        vc.level = 0;
        return;
    }
    // 0.75 dB steps: a linear mantissa over a shift of whole 6 dB octaves.
    int32_t mantissa = 15 - (attenuation & 7);
    vc.level = ((vc.accumulator * 16 * mantissa) >> (5 + (attenuation >> 3))) & ~3;
}

void adpcm_a_unit::clock() {
    // Levels change only in voices that play or stop; the sums stand otherwise.
    if (!(playing | stopping)) return;
    for (uint32_t v = 0; v < 6; v++) {
        voice& vc = voices[v];
        if (stopping & (1u << v)) {
            vc.accumulator = 0;
            vc.level = 0;
        }
        if (!(playing & (1u << v))) continue;
        if ((vc.address & end_compare_mask) == vc.stop) {
            playing &= uint8_t(~(1u << v));
            vc.level = 0;
            vc.accumulator = 0;
            // Recorded even while 0x1C hides it: it shows once the bit is 0.
            flags |= uint8_t(1u << v);
            continue;
        }
        uint32_t nibble;
        if (!(vc.address & 1)) {
            vc.byte = host.external_read(access_class::adpcm_a, vc.address >> 1);
            nibble = vc.byte >> 4;
        } else {
            nibble = vc.byte & 15;
        }
        vc.address++;
        int32_t step = step_sizes[vc.step_index];
        int32_t delta = (2 * int32_t(nibble & 7) + 1) * step / 8;
        if (nibble & 8) delta = -delta;
        // 12-bit accumulator that wraps.
        vc.accumulator = ((vc.accumulator + delta) & 0xfff);
        if (vc.accumulator & 0x800) vc.accumulator -= 0x1000;
        vc.step_index += index_shift[nibble & 7];
        if (vc.step_index < 0) vc.step_index = 0;
        if (vc.step_index > 48) vc.step_index = 48;
        update_level(v);
    }
    stopping = 0;
    update_sums();
}

void adpcm_a_unit::update_sums() {
    sum_left = sum_right = 0;
    for (uint32_t v = 0; v < 6; v++) {
        if (regs[0x08 + v] & 0x80) sum_left += voices[v].level;
        if (regs[0x08 + v] & 0x40) sum_right += voices[v].level;
    }
}
