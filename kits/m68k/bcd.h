// Decimal arithmetic on bytes, with X as carry in and X, C, Z, N, V as the
// kit sets them (Z only ever cleared).
#pragma once

#include <cstdint>

namespace m68k_kit {

uint32_t bcd_add(uint32_t src, uint32_t dst); // ABCD: dst + src + X
uint32_t bcd_sub(uint32_t src, uint32_t dst); // SBCD: dst - src - X
uint32_t bcd_negate(uint32_t value);          // NBCD: 0 - value - X

} // namespace m68k_kit
