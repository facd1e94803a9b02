// The two fix-layer fonts: the cartridge's and the system's.
#pragma once

#include <vector>

#include "testcart/tools/tile_formats.h"

namespace testcart {

enum class fix_style {
    cartridge, // ink 1 with a shadow of 2 one pixel down and right
    system,    // ink 3, no shadow
};

inline constexpr int fix_rom_bytes = 0x20000; // 4,096 tiles

// Tile number c shows character c; tiles without a glyph are empty.
fix_pixels fix_tile(fix_style style, int tile);

std::vector<uint8_t> build_fix_rom(fix_style style);

} // namespace testcart
