// Two banks of 4,096 palette words at 0x400000-0x7FFFFF (8 KB mirrored),
// each converted to a ready pixel when written.
#include "machine/video/palette.h"

uint16_t palette_ram[2][4096];
uint32_t palette_bgra[2][4096];
int32_t palette_bank;

namespace {

uint32_t palette_index(uint32_t address) { return (address >> 1) & 0xFFF; }

// 6-bit channel to 8 bits, spreading 0-63 over 0-255.
uint32_t channel8(uint32_t channel6) { return channel6 * 255 / 63; }

} // namespace

uint32_t palette_color_to_argb(uint16_t word) {
    // The dark bit clears the lowest bit of all three channels at once.
    uint32_t dark = (word & 0x8000) ? 0 : 1;
    uint32_t red6 = ((word >> 8) & 0xF) << 2 | ((word >> 14) & 1) << 1 | dark;
    uint32_t green6 = ((word >> 4) & 0xF) << 2 | ((word >> 13) & 1) << 1 | dark;
    uint32_t blue6 = (word & 0xF) << 2 | ((word >> 12) & 1) << 1 | dark;
    return 0xFF000000 | channel8(red6) << 16 | channel8(green6) << 8 | channel8(blue6);
}

uint16_t palette_read(uint32_t address) { return palette_ram[palette_bank][palette_index(address)]; }

void palette_write(uint32_t address, uint16_t value) {
    uint32_t index = palette_index(address);
    palette_ram[palette_bank][index] = value;
    palette_bgra[palette_bank][index] = palette_color_to_argb(value);
}

void set_palette_bank(int32_t bank) { palette_bank = bank & 1; }
