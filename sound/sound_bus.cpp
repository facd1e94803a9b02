#include "sound/sound_bus.h"

#include <cstdio>
#include <cstring>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "sound/chip_timers.h"
#include "sound/sound_schedule.h"
#include "sound/sound_side.h"

namespace {

constexpr uint16_t banked_start = 0x8000;
constexpr uint16_t ram_start = 0xF800;
constexpr uint8_t in_a_n_opcode = 0xDB;
constexpr int64_t commands_printed = 400;

const uint8_t* current_rom() { return sound_rom_is_system ? system_sound_rom : cart_sound_rom; }
uint64_t current_rom_size() { return sound_rom_is_system ? system_sound_rom_size : cart_sound_rom_size; }

uint8_t rom_byte(uint64_t offset) {
    const uint64_t size = current_rom_size();
    return current_rom()[offset < size ? offset : offset % size];
}

// Window index of a banked address (0x8000-0xF7FF).
int bank_window(uint16_t address) {
    if (address >= 0xF000) return 0;
    if (address >= 0xE000) return 1;
    if (address >= 0xC000) return 2;
    return 3;
}

// The bank number is the port's high byte, which the core does not pass: A
// for IN A,(n), B for the (C) forms.
void switch_bank(const zcpu_state& cpu, uint8_t port) {
    const bool in_a_n = sound_mem_read(nullptr, uint16_t(cpu.pc - 2)) == in_a_n_opcode;
    const uint8_t bank = in_a_n ? cpu.a : cpu.b;
    const int window = port & 3;
    z80_bank_offsets[window] = bank * z80_bank_window_sizes[window];
}

} // namespace

int32_t sound_rom_is_system = 1;
const uint8_t* cart_sound_rom;
uint64_t cart_sound_rom_size;
const uint8_t* system_sound_rom;
uint8_t z80_ram[0x800];
uint32_t z80_bank_offsets[z80_bank_windows] = {0xF000, 0xE000, 0xC000, 0x8000};
uint8_t sound_command;
uint8_t sound_reply;
int32_t command_pending;
int32_t nmi_enabled;
int32_t nmi_line;
int64_t audio_commands_traced;

uint8_t sound_mem_read(void*, uint16_t address) {
    if (address < banked_start) return rom_byte(address);
    if (address >= ram_start) return z80_ram[address & 0x7FF];
    const int window = bank_window(address);
    const uint64_t mask = (current_rom_size() - 1) & 0x3FFFF;
    const uint64_t within = address & (z80_bank_window_sizes[window] - 1);
    return rom_byte(within + (z80_bank_offsets[window] & mask));
}

void sound_mem_write(void*, uint16_t address, uint8_t value) {
    // Writes to ROM addresses are dropped.
    if (address >= ram_start) z80_ram[address & 0x7FF] = value;
}

uint8_t sound_port_read(zcpu_state& cpu, uint8_t port) {
    switch (port & 0x0F) {
    case 0x0:
        // Reading the command lets the next one raise a new NMI.
        command_pending = 0;
        update_nmi_line();
        return sound_command;
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: return ym_port_read(port);
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB: switch_bank(cpu, port); return 0;
    default: return 0;
    }
}

void sound_port_write(zcpu_state&, uint8_t port, uint8_t value) {
    switch (port & 0x0F) {
    case 0x0: sound_command = 0; break; // the pending mark and the NMI line stay
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: ym_port_write(port, value); break;
    case 0x8:
        // Port 0x08 enables the command NMI, 0x18 disables it.
        nmi_enabled = (port & 0x10) ? 0 : 1;
        update_nmi_line();
        break;
    case 0xC: sound_reply = value; break;
    default: break;
    }
}

void update_nmi_line() {
    const int32_t line = nmi_enabled && command_pending ? 1 : 0;
    if (line && !nmi_line) zcpu_raise_nmi(sound_cpu);
    nmi_line = line;
}

void sound_bus_reset() {
    std::memset(z80_ram, 0, sizeof z80_ram);
    std::memcpy(z80_bank_offsets, z80_bank_reset_offsets, sizeof z80_bank_offsets);
    nmi_enabled = 0;
    command_pending = 0;
    nmi_line = 0;
}

void sound_command_write(uint8_t value) {
    audio_catch_up();
    command_pending = 1;
    sound_command = value;
    // A second command before the Z80 has read the first raises no second NMI.
    update_nmi_line();
    if (audio_trace && audio_commands_traced++ < commands_printed)
        std::fprintf(stderr, "[audio] cmd %02X frame %lld bios=%d\n", value,
                     static_cast<long long>(cpu_state.cycle_count / frame_cycles), sound_rom_is_system);
}

uint8_t sound_reply_read() {
    audio_catch_up();
    return sound_reply;
}
