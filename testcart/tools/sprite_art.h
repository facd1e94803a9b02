// The sprite tiles of the test cartridge, as colour indices and as ROM files.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "testcart/tools/tile_formats.h"

namespace testcart {

// The pixels of a tile the cartridge uses, or nothing for an empty tile.
std::optional<sprite_pixels> sprite_tile(uint32_t tile);

// All tiles that have content, ascending.
std::vector<uint32_t> sprite_tiles_with_content();

// The interleaved sprite image of all pairs (sprite_pair_count x 2 x sprite_file_bytes bytes).
std::vector<uint8_t> build_sprite_image();

} // namespace testcart
