/*
 * Handles bus accesses that the page tables leave without a pointer. The unmapped functions choose
 * a device by address range; where none answers, reads give all ones and writes are dropped. The
 * slow functions sit in front of them: normally they pass straight through, but during a verify
 * capture they try the saved page tables first and log each access once at its full width.
 * Addresses must arrive already masked, because their upper bits index those tables directly.
 */
#include "machine/slow_paths.h"

#include "exec/verify_capture.h"
#include "machine/io_ports.h"
#include "machine/memory_map.h"
#include "machine/video/palette.h"
#include "machine/video/video_controller.h"

namespace {

// This range lies inside the one in_io_range accepts, so it has to be tested first, or video
// registers would go to the byte ports.
bool in_video_range(uint32_t address) { return (address & 0xFE0000) == 0x3C0000; }
bool in_palette_range(uint32_t address) { return address >= 0x400000 && address <= 0x7FFFFF; }
bool in_io_range(uint32_t address) { return address >= 0x300000 && address <= 0x3FFFFF; }
bool in_bank_window(uint32_t address) { return address >= 0x200000 && address <= 0x2FFFFF; }

} // namespace

uint16_t unmapped_read16(uint32_t address) {
    if (in_video_range(address)) return video_reg_read(address);
    if (in_palette_range(address)) return palette_read(address);
    if (in_io_range(address)) {
        // The even port is read before the odd one: a word at 0x320000 takes the sound reply, then
        // the status byte.
        const uint16_t high = io_read8(address);
        return static_cast<uint16_t>(high << 8 | io_read8(address | 1));
    }
    return 0xFFFF;
}

uint8_t unmapped_read8(uint32_t address) {
    if (in_video_range(address) || in_palette_range(address)) {
        // The device is read as a whole word even for one byte; from 0x1234 the even address gives
        // 0x12 and the odd one 0x34.
        const uint16_t word = unmapped_read16(address & ~1u);
        return static_cast<uint8_t>(address & 1 ? word : word >> 8);
    }
    if (in_io_range(address)) return io_read8(address);
    return 0xFF;
}

void unmapped_write16(uint32_t address, uint16_t value) {
    if (in_video_range(address)) {
        video_reg_write(address, value);
    } else if (in_palette_range(address)) {
        palette_write(address, value);
    } else if (in_io_range(address)) {
        io_write8(address, static_cast<uint8_t>(value >> 8));
        io_write8(address | 1, static_cast<uint8_t>(value));
    } else if (in_bank_window(address)) {
        bank_switch_write(address, value);
    }
}

void unmapped_write8(uint32_t address, uint8_t value) {
    if (in_video_range(address)) {
        // A byte reaches both halves of the video register.
        video_reg_write(address & ~1u, static_cast<uint16_t>(value * 0x101));
    } else if (in_palette_range(address)) {
        const uint32_t even = address & ~1u;
        // The palette takes whole words, so the other half is read back and kept: over 0x1234,
        // writing 0xAB gives 0xAB34 at the even address and 0x12AB at the odd one.
        const uint16_t word = palette_read(even);
        palette_write(
            even, static_cast<uint16_t>(address & 1 ? (word & 0xFF00) | value : value << 8 | (word & 0xFF)));
    } else if (in_io_range(address)) {
        io_write8(address, value);
    } else if (in_bank_window(address)) {
        // At either parity the byte becomes the low half of the word, where the bank number is
        // taken from.
        bank_switch_write(address, value);
    }
}

// During a verify capture the live tables are empty, so every access of the
// block lands here: serve it from the saved tables and log it (reads after the
// access with the value read, writes before the access).
uint16_t slow_read16(uint32_t address) {
    if (!verify_capture_active) [[likely]]
        return unmapped_read16(address);
    const uint8_t* page = saved_read_pages[address >> 16];
    const uint32_t o = address & 0xFFFF;
    // Pages hold the high byte first. An even address keeps o + 1 at 0xFFFF or below, inside the
    // page.
    const uint16_t value =
        page ? static_cast<uint16_t>(page[o] << 8 | page[o + 1]) : unmapped_read16(address);
    access_log_append(0, 2, address, value);
    return value;
}

uint8_t slow_read8(uint32_t address) {
    if (!verify_capture_active) [[likely]]
        return unmapped_read8(address);
    const uint8_t* page = saved_read_pages[address >> 16];
    const uint8_t value = page ? page[address & 0xFFFF] : unmapped_read8(address);
    access_log_append(0, 1, address, value);
    return value;
}

void slow_write16(uint32_t address, uint16_t value) {
    if (!verify_capture_active) [[likely]] {
        unmapped_write16(address, value);
        return;
    }
    access_log_append(1, 2, address, value);
    uint8_t* page = saved_write_pages[address >> 16];
    // Null in the saved table too means the access would have come here without a capture, so it
    // goes to the devices.
    if (!page) {
        unmapped_write16(address, value);
        return;
    }
    page[address & 0xFFFF] = static_cast<uint8_t>(value >> 8);
    page[(address & 0xFFFF) + 1] = static_cast<uint8_t>(value);
}

void slow_write8(uint32_t address, uint8_t value) {
    if (!verify_capture_active) [[likely]] {
        unmapped_write8(address, value);
        return;
    }
    access_log_append(1, 1, address, value);
    uint8_t* page = saved_write_pages[address >> 16];
    if (!page) {
        unmapped_write8(address, value);
        return;
    }
    page[address & 0xFFFF] = value;
}
