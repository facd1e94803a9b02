// The Z80's view of the machine: its memory map (fixed ROM, four bank
// windows, 2 KB of RAM), its ports, and the command and reply latches
// between the two CPUs with the command NMI.
#pragma once

#include <cstdint>

#include "sound/z80_core.h"

constexpr uint64_t system_sound_rom_size = 0x20000; // the system program is read modulo 128 KB
constexpr int z80_bank_windows = 4;
// Window k's size and its offset after a reset: every window shows the ROM at its own address.
constexpr uint32_t z80_bank_window_sizes[z80_bank_windows] = {0x800, 0x1000, 0x2000, 0x4000};
constexpr uint32_t z80_bank_reset_offsets[z80_bank_windows] = {0xF000, 0xE000, 0xC000, 0x8000};

extern int32_t sound_rom_is_system; // 1 system program, 0 the cartridge's
extern const uint8_t* cart_sound_rom;
extern uint64_t cart_sound_rom_size;
extern const uint8_t* system_sound_rom; // at least 0x20000 bytes
extern uint8_t z80_ram[0x800];          // 0xF800-0xFFFF
// [0] 0xF000-0xF7FF, [1] 0xE000-0xEFFF, [2] 0xC000-0xDFFF, [3] 0x8000-0xBFFF.
extern uint32_t z80_bank_offsets[z80_bank_windows];
extern uint8_t sound_command;   // 68000 to Z80
extern uint8_t sound_reply;     // Z80 to 68000
extern int32_t command_pending; // written and not yet read by the Z80
extern int32_t nmi_enabled;
extern int32_t nmi_line; // as last computed, for the rising edge
extern int64_t audio_commands_traced;

// The four callbacks of sound_cpu.
uint8_t sound_mem_read(void* context, uint16_t address);
void sound_mem_write(void* context, uint16_t address, uint8_t value);
uint8_t sound_port_read(zcpu_state& cpu, uint8_t port);
void sound_port_write(zcpu_state& cpu, uint8_t port, uint8_t value);

// Raises the NMI on the rising edge of (enabled and pending).
void update_nmi_line();
// Clears the RAM, the bank windows and the NMI state; the latches stay.
void sound_bus_reset();
