// A complete but tiny ROM set: a system program that kicks the watchdog and
// waits for interrupts, and cartridge files of the expected names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the set into `directory`; the system program's words are given in
// 68000 order and stored byte-swapped as the ROM file holds them.
void write_minimal_rom_set(const std::string& directory, const std::vector<uint16_t>& system_program);

// Kicks the watchdog in a loop of STOPs; every interrupt is acknowledged.
std::vector<uint16_t> idle_system_program();

void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
