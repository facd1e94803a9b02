#include "kits/ym2610/adpcm_b.h"

#include "kits/ym2610/ymfm_interface.h"

namespace {

constexpr int32_t step_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};
constexpr uint32_t nibble_address_mask = 0x1ffffff;

} // namespace

void adpcm_b_unit::reset() {
    for (auto& r : regs) r = 0;
    address = end = position = 0;
    accumulator = previous = 0;
    step = 127;
    byte = 0;
    playing = false;
    end_flag = end_shown = false;
}

void adpcm_b_unit::write(uint32_t reg, uint8_t data) {
    if (reg < 0x10 || reg > 0x1b) return;
    regs[reg - 0x10] = data;
    if (reg == 0x14 || reg == 0x15) {
        end = end_address(); // the end is live: a playing sample ends at the new one
    } else if (reg == 0x10) {
        // Start, restart, reset or stop: each clears the recorded end.
        end_flag = false;
        if (data & 1) { // reset
            playing = false;
            accumulator = previous = 0;
        } else if (data & 0x80) {
            start();
        } else {
            playing = false;
        }
    }
}

uint32_t adpcm_b_unit::start_address() const { return uint32_t(regs[0x2] | (regs[0x3] << 8)) << 9; }

uint32_t adpcm_b_unit::end_address() const { return uint32_t(regs[0x4] | (regs[0x5] << 8)) << 9 | 0x1ff; }

void adpcm_b_unit::start() {
    address = start_address();
    end = end_address();
    position = 0;
    accumulator = previous = 0;
    step = 127;
    playing = true;
}

void adpcm_b_unit::decode_nibble() {
    // The slot of the last nibble ends the sample: playback stops, or with
    // repeat the decoder and the rate position restart and the last nibble
    // leads the next pass. The address wraps at 24 bits, so a start above the
    // end reads on from 0 up to the end.
    bool at_end = address == end;
    if (at_end) {
        if (!(regs[0] & 0x10)) {
            // Running off the end clears the decoder: the output falls to 0.
            playing = false;
            end_flag = true;
            accumulator = previous = 0;
            return;
        }
        accumulator = 0;
        step = 127;
        position = 0;
    }
    uint32_t nibble;
    if (!(address & 1)) {
        byte = host.external_read(access_class::adpcm_b, (address >> 1) & 0xffffff);
        nibble = byte >> 4;
    } else {
        nibble = byte & 15;
    }
    previous = accumulator;
    int32_t delta = (2 * int32_t(nibble & 7) + 1) * step / 8;
    if (nibble & 8) delta = -delta;
    accumulator += delta;
    if (accumulator > 32767) accumulator = 32767;
    if (accumulator < -32768) accumulator = -32768;
    step = step * step_scale[nibble & 7] / 64;
    if (step < 127) step = 127;
    if (step > 24576) step = 24576;

    address = at_end ? start_address() : (address + 1) & nibble_address_mask;
}

void adpcm_b_unit::generate(int32_t& left, int32_t& right) {
    // Stopped, with a cleared decoder and its end flag already shown, it has
    // nothing to do; one test of all four, since this runs every frame.
    if (!(int32_t(playing) | int32_t(end_flag ^ end_shown) | previous | accumulator)) return;
    if (playing) {
        position += uint32_t(regs[0x9] | (regs[0xa] << 8));
        if (position >= 0x10000) {
            position &= 0xffff;
            decode_nibble();
        }
    }
    end_shown = end_flag;
    // A cleared decoder sends nothing.
    if (!previous && !accumulator) return;
    // Linear interpolation from the previous to the newest value. A stop
    // freezes the decoder, so the output holds where it was.
    int32_t value =
        int32_t((int64_t(previous) * (0x10000 - position) + int64_t(accumulator) * position) >> 16);
    value = (value * regs[0xb]) >> 9;
    if (regs[0x1] & 0x80) left += value;
    if (regs[0x1] & 0x40) right += value;
}
