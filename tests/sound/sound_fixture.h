// The sound side on fixture ROMs: start-up at cycle 0, Z80 programs placed in
// the ROMs, and the 68000 clock moved on in Z80 cycles.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kits/ym2610/ym2610.h"
#include "sound/sound_side.h"

struct sound_fixture_roms {
    std::vector<uint8_t> system = std::vector<uint8_t>(0x20000, 0);
    std::vector<uint8_t> cart = std::vector<uint8_t>(0x20000, 0);
    std::vector<std::vector<uint8_t>> samples;
};

// Bytes at an offset of a ROM.
void place(std::vector<uint8_t>& rom, uint32_t offset, std::initializer_list<uint8_t> bytes);
// A byte that differs between neighbouring offsets and between 64 KB pages.
uint8_t pattern_byte(uint64_t offset);
std::vector<uint8_t> pattern_rom(uint64_t size);

// cycle_count = 0, an empty ring, zeroed trace counters, the given program
// selected, VT_AUDIO_TRACE set or not; then audio_init with the ROMs.
void sound_start(const sound_fixture_roms& roms, int32_t system_selected = 1, bool trace = false);
// Moves the 68000 clock to three times the Z80 time and catches up.
void run_z80_until(int64_t z80_cycles);
// Writes a chip register through the Z80's ports (4/5 part A, 6/7 part B).
void chip_write(int part, uint8_t reg, uint8_t value);
// Lines of captured standard error that start with the prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix);

// Renders `count` frames of the chip, one at a time, each mixed as the bridge mixes it.
std::vector<stereo_frame> render_chip(ym2610& chip, uint64_t count);

// A second chip fed the same writes, for comparing rendered frames.
struct reference_chip {
    reference_chip();
    void write(int part, uint8_t reg, uint8_t value);
    std::vector<stereo_frame> render(uint64_t count);
    ymfm_interface host;
    ym2610 chip;
};
