// Encoders for the machine's planar tile ROM formats.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace testcart {

inline constexpr int fix_tile_bytes = 32;     // 8 x 8 pixels
inline constexpr int sprite_tile_bytes = 128; // 16 x 16 pixels, interleaved image

using fix_pixels = std::array<uint8_t, 64>;     // row-major colour indices 0-15
using sprite_pixels = std::array<uint8_t, 256>; // row-major colour indices 0-15

// Two pixels a byte, left pixel in the low nibble; per row r the pixel pairs
// 0-1, 2-3, 4-5, 6-7 sit in bytes 16 + r, 24 + r, r and 8 + r.
void encode_fix_tile(const fix_pixels& pixels, std::span<uint8_t, fix_tile_bytes> out);

// Per row r, pixels 0-7 use bytes 64 + 4r .. 67 + 4r and pixels 8-15 bytes
// 4r .. 4r + 3; pixel k is bit k of each byte, the four bytes carrying colour
// bits 0, 2, 1 and 3 in that order.
void encode_sprite_tile(const sprite_pixels& pixels, std::span<uint8_t, sprite_tile_bytes> out);

// The pair's first ROM holds the interleaved image's even bytes, the second the odd ones.
void split_interleaved(std::span<const uint8_t> image, std::vector<uint8_t>& even, std::vector<uint8_t>& odd);

} // namespace testcart
