// Turns the scene and sound layouts into assembler sources for the 68000 and Z80 programs.
#pragma once

#include <filesystem>

namespace testcart {

// Writes scene.inc (equates and macros for every program), cart_data.s
// (tables of the cartridge program), system_data.s (tables of the system
// program) and sound.inc (equates of the cartridge sound program) into dir.
void write_assembler_sources(const std::filesystem::path& dir);

} // namespace testcart
