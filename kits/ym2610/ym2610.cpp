#include "kits/ym2610/ym2610.h"

#include <algorithm>

namespace {

constexpr uint8_t chip_id = 0x01; // port 1 at address 0xFF

} // namespace

ym2610::ym2610(ymfm_interface& host, uint8_t channel_mask)
    : host(host), fm(host, channel_mask), adpcm_a(host), adpcm_b(host) {
    reset();
}

void ym2610::reset() {
    fm.reset();
    ssg.reset();
    adpcm_a.reset();
    adpcm_b.reset();
    address = address_part = 0;
    flag_control = 0;
    adpcm_a_divider = 0;
    ssg_phase = 0;
    ssg_shared = 0;
}

void ym2610::update_prescale() {
    // Only the one-frame-per-sample setting exists; anything else selects it.
    fidelity = 2;
    ssg_phase = 0;
}

uint8_t ym2610::read(uint32_t offset) {
    switch (offset & 3) {
    case 0: return uint8_t(fm.status() | (host.is_busy() ? 0x80 : 0));
    case 1:
        // Only a part A address selects something to read.
        if (address_part != 0) return 0;
        if (address < 0x0e) return ssg.read(address);
        if (address < 0x10) return 0xff; // this chip has no I/O ports; their registers read all ones
        return address == 0xff ? chip_id : 0;
    case 2: return uint8_t((adpcm_a.end_flags() | (adpcm_b.ended() ? 0x80 : 0)) & ~flag_control);
    default: return 0;
    }
}

void ym2610::write(uint32_t offset, uint8_t data) {
    uint8_t part = uint8_t((offset >> 1) & 1);
    if (!(offset & 1)) {
        address = data;
        address_part = part;
        return;
    }
    host.set_busy_end(192);
    // Data through the other part's port finds no address of its own: dropped.
    // The latch stays, so further data through the right port still lands.
    if (part != address_part) return;
    if (part == 0)
        write_part_a(address, data);
    else
        write_part_b(address, data);
}

void ym2610::write_part_a(uint8_t reg, uint8_t data) {
    if (reg < 0x10) {
        ssg.write(reg, data);
        if (reg == 0x0e || reg == 0x0f) host.external_write(access_class::io, reg & 1, data);
    } else if (reg < 0x1c) {
        adpcm_b.write(reg, data);
    } else if (reg == 0x1c) {
        // A set bit clears that end flag once and hides it on port 2 while it
        // stays set; ends that come meanwhile are still recorded.
        flag_control = data;
        adpcm_a.clear_end_flags(data & 0x3f);
        if (data & 0x80) adpcm_b.clear_end_flag();
    } else {
        fm.write(0, reg, data);
    }
}

void ym2610::write_part_b(uint8_t reg, uint8_t data) {
    if (reg < 0x30)
        adpcm_a.write(reg, data);
    else
        fm.write(1, reg, data);
}

void ym2610::generate(int32_t* output, uint32_t count) {
    for (uint32_t i = 0; i < count; i++, output += 3) {
        int32_t left = 0, right = 0;
        fm.generate(left, right);
        if (++adpcm_a_divider == 3) {
            adpcm_a_divider = 0;
            adpcm_a.clock();
        }
        adpcm_a.output(left, right);
        adpcm_b.generate(left, right);

        // Nine SSG steps make two frames; the middle one is shared by both.
        int32_t sum;
        if (ssg_phase == 0) {
            sum = 2 * ssg.steps(4);
            ssg_shared = ssg.step();
            sum += ssg_shared;
        } else {
            sum = ssg_shared + 2 * ssg.steps(4);
        }
        ssg_phase ^= 1;

        // The digital sums saturate at 16 bits.
        output[0] = std::clamp(left, -32768, 32767);
        output[1] = std::clamp(right, -32768, 32767);
        output[2] = sum * 2 / 27;
    }
}
