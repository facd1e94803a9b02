/*
 * Decodes byte accesses to the device area by 128 KB block and by odd or even address, then passes
 * them to the controls, sound side, calendar, watchdog or system latches. Reads build their byte
 * from the last input snapshot, turning held controls into 0 bits. The latch block and the
 * watchdog act on the address alone, ignoring the value. A read that matches no port gives 0xFF,
 * and such a write does nothing.
 */
#include "machine/io_ports.h"

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "machine/calendar.h"
#include "machine/memory_map.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "sound/sound_side.h"

input_state input_latch;
int32_t arcade_model;

namespace {

constexpr uint32_t block_p1 = 0x300000;
constexpr uint32_t block_sound = 0x320000;
constexpr uint32_t block_p2 = 0x340000;
constexpr uint32_t block_system = 0x380000;
constexpr uint32_t block_latches = 0x3A0000;

// Each of the other eight input bytes means held when nonzero; the ports are
// active low.
uint8_t held_bit(uint8_t value, int bit) { return value ? 0 : static_cast<uint8_t>(1u << bit); }

uint8_t read_odd_p1(uint32_t address) {
    // Address bit 7 chooses between two bytes. With it set, bit 6 reads 0 and bit 7 drops while
    // test is held, so 0xBF becomes 0x3F.
    if (!(address & 0x80)) return 0xFF;
    return input_latch.test ? 0x3F : 0xBF;
}

uint8_t read_status() {
    // 0x38 keeps bits 3-5 high, and the calendar supplies bits 6 and 7.
    return static_cast<uint8_t>(held_bit(input_latch.coin, 0) | held_bit(input_latch.coin2, 1) |
                                held_bit(input_latch.service, 2) | 0x38 | rtc_output_bits());
}

uint8_t read_system_buttons() {
    return static_cast<uint8_t>(held_bit(input_latch.start, 0) | held_bit(input_latch.select, 1) |
                                held_bit(input_latch.start2, 2) | held_bit(input_latch.select2, 3) | 0x70 |
                                (arcade_model ? 0x80 : 0));
}

// Odd addresses of the latch block; the byte written is ignored. Bit 4 of the
// address picks the "set" or "clear" side of each latch.
void write_system_latch(uint32_t address) {
    const bool second = address & 0x10;
    // Address bits 1-3 pick the latch: 0x3A001D gives 6 with bit 4 set, which unlocks backup RAM,
    // and 0x3A000D locks it.
    switch ((address >> 1) & 7) {
    case 1: select_vector_page(second ? 0 : 1); break;
    case 5:
        // Fix tiles and sound program switch together, fix layer first.
        set_fix_source(second ? 0 : 1);
        select_sound_rom(second ? 0 : 1);
        break;
    case 6: set_backup_ram_lock(second ? 0 : 1); break;
    case 7: set_palette_bank(second ? 0 : 1); break;
    default: break;
    }
}

} // namespace

uint8_t io_read8(uint32_t address) {
    const bool odd = address & 1;
    switch (address & 0xFE0000) {
    case block_p1: return odd ? read_odd_p1(address) : static_cast<uint8_t>(~input_latch.p1);
    case block_sound: return odd ? read_status() : sound_reply_read();
    case block_p2: return odd ? 0xFF : static_cast<uint8_t>(~input_latch.p2);
    case block_system: return odd ? 0xFF : read_system_buttons();
    default: return 0xFF;
    }
}

void io_write8(uint32_t address, uint8_t value) {
    const bool odd = address & 1;
    switch (address & 0xFE0000) {
    case block_p1:
        if (odd) watchdog_kick();
        break;
    case block_sound:
        if (!odd) sound_command_write(value);
        break;
    case block_system:
        // Only the low seven address bits are compared, so 0x380051 and 0x3800D1 both reach the
        // calendar.
        if (odd && (address & 0x7F) == 0x51) rtc_pin_write(value);
        break;
    case block_latches:
        if (odd) write_system_latch(address);
        break;
    default: break;
    }
}

void io_init(int32_t model) {
    arcade_model = model;
    input_latch = input_state{};
    rtc_init();
}

void set_input_state(const input_state& state) { input_latch = state; }

// The deadline counts from the present cycle, so repeated kicks do not add up.
void watchdog_kick() { watchdog_deadline = cpu_state.cycle_count + watchdog_period; }
