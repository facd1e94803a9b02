// Turns the scene layout into GNU assembler sources for the two 68000 programs.
#pragma once

#include <filesystem>

namespace testcart {

// Writes scene.inc (equates and macros for every program), cart_data.s
// (tables of the cartridge program) and system_data.s (tables of the system
// program) into dir.
void write_assembler_sources(const std::filesystem::path& dir);

} // namespace testcart
