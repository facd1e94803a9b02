/*
 * Puts the sound globals into a known state, moves the clock and writes chip registers, so that
 * tests can work out their expected values by hand. sound_start comes first: it clears clock and
 * counters, then hands audio_init pointers into the caller's vectors, which the tests keep alive
 * for the whole run. After that, run_z80_until advances time and chip_write changes registers,
 * while a reference_chip given the same writes yields the frames to compare with.
 */
#include "tests/sound/sound_fixture.h"

#include <cstdlib>
#include <sstream>

#include "exec/cpu_state.h"
#include "sound/chip_timers.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "sound/ym_bridge.h"

void place(std::vector<uint8_t>& rom, uint32_t offset, std::initializer_list<uint8_t> bytes) {
    // at() throws when a program runs past the end of the ROM.
    for (uint8_t byte : bytes) rom.at(offset++) = byte;
}

uint8_t pattern_byte(uint64_t offset) {
    // The last term separates 64 KB pages: at 0x10000 the first two are 0 modulo 256 and 101
    // remains.
    return uint8_t(offset * 7 + (offset >> 8) * 13 + (offset >> 16) * 101);
}

std::vector<uint8_t> pattern_rom(uint64_t size) {
    std::vector<uint8_t> rom(size);
    for (uint64_t i = 0; i < size; ++i) rom[i] = pattern_byte(i);
    return rom;
}

void sound_start(const sound_fixture_roms& roms, int32_t system_selected, bool trace) {
    if (trace)
        setenv("VT_AUDIO_TRACE", "1", 1);
    else
        unsetenv("VT_AUDIO_TRACE");
    cpu_state.cycle_count = 0;
    // Set directly, because select_sound_rom would catch up and reset first.
    sound_rom_is_system = system_selected;
    audio_ring_read = 0;
    audio_ring_fill = 0;
    audio_trace_frame = -1;
    z80_irq_entries = z80_nmi_entries = 0;
    ym_data_writes = ym_key_writes = 0;
    audio_commands_traced = 0;
    std::vector<uint8_t*> blocks;
    std::vector<uint64_t> sizes;
    for (const auto& block : roms.samples) {
        blocks.push_back(const_cast<uint8_t*>(block.data()));
        sizes.push_back(block.size());
    }
    audio_init(roms.cart.data(), roms.cart.size(), roms.system.data(), blocks.data(), sizes.data(),
               int32_t(blocks.size()));
}

void run_z80_until(int64_t z80_cycles) {
    // The time is absolute, not a step: 1000 sets the clock to 3000.
    cpu_state.cycle_count = z80_cycles * 3;
    audio_catch_up();
}

void chip_write(int part, uint8_t reg, uint8_t value) {
    sound_port_write(sound_cpu, uint8_t(4 + 2 * part), reg);
    sound_port_write(sound_cpu, uint8_t(5 + 2 * part), value);
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// The chip is built on host, so host must stay declared before it.
reference_chip::reference_chip() : chip(host, 0x36) { chip.reset(); }

void reference_chip::write(int part, uint8_t reg, uint8_t value) {
    chip.write(uint32_t(2 * part), reg);
    chip.write(uint32_t(2 * part + 1), value);
}

std::vector<stereo_frame> reference_chip::render(uint64_t count) { return render_chip(chip, count); }

std::vector<stereo_frame> render_chip(ym2610& chip, uint64_t count) {
    std::vector<stereo_frame> frames(count);
    for (auto& frame : frames) {
        int32_t output[3];
        chip.generate(output, 1);
        frame = ym_bridge_mix(output);
    }
    return frames;
}
