// The 5 x 7 glyphs behind both fix-layer fonts and the big sprite digits.
#pragma once

#include <array>
#include <cstdint>

namespace testcart {

inline constexpr int glyph_width = 5;
inline constexpr int glyph_height = 7;

// Rows top to bottom; bit 4 is the leftmost pixel. Lower-case letters share the
// capitals; characters without a glyph return nullptr.
const std::array<uint8_t, glyph_height>* glyph_rows(char c);

} // namespace testcart
