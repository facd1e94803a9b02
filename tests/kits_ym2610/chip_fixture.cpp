/*
 * Drives the chip for the tests through port writes alone, then collects its output one frame at a
 * time. Both voice set-ups go through write_register, and render_peak is built on render_column.
 * Nothing here resets the chip, so earlier register writes stay in force and each render carries
 * on where the last one stopped.
 */
#include "tests/kits_ym2610/chip_fixture.h"

#include <algorithm>
#include <cstdlib>

void write_register(ym2610& chip, uint32_t part, uint8_t reg, uint8_t data) {
    // The address goes first because the data write lands in the register last selected; part 1
    // uses offsets 2 and 3.
    chip.write(2 * part, reg);
    chip.write(2 * part + 1, data);
}

void write_registers(ym2610& chip, const std::vector<register_write>& writes) {
    for (const auto& w : writes) write_register(chip, w.part, w.reg, w.data);
}

void set_up_sine_voice(ym2610& chip, uint32_t part, uint8_t slot, uint8_t audible) {
    for (uint8_t op = 0; op < 16; op += 4) {
        write_register(chip, part, uint8_t(0x30 + op + slot), 0x01);                        // MUL 1
        write_register(chip, part, uint8_t(0x40 + op + slot), op == audible ? 0x00 : 0x7f); // TL
        write_register(chip, part, uint8_t(0x50 + op + slot), 0x1f);                        // AR 31
        write_register(chip, part, uint8_t(0x60 + op + slot), 0x00);
        write_register(chip, part, uint8_t(0x70 + op + slot), 0x00);
        write_register(chip, part, uint8_t(0x80 + op + slot), 0x0f); // SL 0, RR 15
        write_register(chip, part, uint8_t(0x90 + op + slot), 0x00);
    }
    write_register(chip, part, uint8_t(0xb0 + slot), 0x07);
}

// Pan is not written, so a setting made before the call holds.
void play_voice(ym2610& chip, uint32_t v) {
    uint32_t part = v / 3;
    uint8_t slot = uint8_t(v % 3);
    for (uint8_t op = 0; op < 16; op += 4) {
        write_register(chip, part, 0x30 + op + slot, 0x01);
        write_register(chip, part, 0x40 + op + slot, 0x00);
        write_register(chip, part, 0x50 + op + slot, 0x1f);
        write_register(chip, part, 0x80 + op + slot, 0x0f);
    }
    write_register(chip, part, 0xb0 + slot, 0x07);
    // The high byte is only latched; the low byte write after it puts both into effect.
    write_register(chip, part, 0xa4 + slot, 0x22);
    write_register(chip, part, 0xa0 + slot, 0x69);
    // Key-on goes through part A for both parts, with bit 2 naming the part: v = 4 gives part 1,
    // slot 1 and the byte 0xf5.
    write_register(chip, 0, 0x28, uint8_t(0xf0 | (part << 2) | slot));
}

std::vector<int32_t> render_column(ym2610& chip, uint32_t frames, int column) {
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < frames; i++) {
        // Room for one frame of left, right and SSG, so column must be 0 to 2.
        int32_t out[3];
        chip.generate(out, 1);
        values.push_back(out[column]);
    }
    return values;
}

int32_t render_peak(ym2610& chip, uint32_t frames, int column) {
    int32_t peak = 0;
    for (int32_t v : render_column(chip, frames, column)) peak = std::max(peak, std::abs(v));
    return peak;
}
