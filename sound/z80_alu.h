// The Z80 core's arithmetic: one 8-bit adder through which all 8-bit and
// 16-bit arithmetic passes, the logical operations, the rotates and shifts,
// DAA and BIT. Every flag is computed by the operation; there are no tables.
#pragma once

#include "sound/z80_access.h"

#include <bit>
#include <cstdint>

inline unsigned zcpu_parity_even(uint8_t x) { return (std::popcount(x) & 1) ^ 1; }

// S, Z, Y, X and even parity from a result.
inline void zcpu_flags_szyxp(zcpu_state& cpu, uint8_t result) {
    cpu.flag_s = result >> 7;
    cpu.flag_z = result == 0;
    cpu.flag_y = (result >> 5) & 1;
    cpu.flag_x = (result >> 3) & 1;
    cpu.flag_pv = zcpu_parity_even(result);
}

inline uint8_t zcpu_add8(zcpu_state& cpu, uint8_t x, uint8_t y, unsigned carry_in) {
    unsigned sum = x + y + carry_in;
    uint8_t result = uint8_t(sum);
    cpu.flag_s = result >> 7;
    cpu.flag_z = result == 0;
    cpu.flag_y = (result >> 5) & 1;
    cpu.flag_h = ((x ^ y ^ sum) >> 4) & 1;
    cpu.flag_x = (result >> 3) & 1;
    cpu.flag_pv = ((x ^ result) & (y ^ result)) >> 7;
    cpu.flag_n = 0;
    cpu.flag_c = (sum >> 8) & 1;
    return result;
}

// x - y - borrow: adds the one's complement, then H and C become borrows.
inline uint8_t zcpu_sub8(zcpu_state& cpu, uint8_t x, uint8_t y, unsigned borrow) {
    uint8_t result = zcpu_add8(cpu, x, uint8_t(~y), 1 - borrow);
    cpu.flag_h = !cpu.flag_h;
    cpu.flag_c = !cpu.flag_c;
    cpu.flag_n = 1;
    return result;
}

inline uint8_t zcpu_inc8(zcpu_state& cpu, uint8_t x) {
    unsigned carry = cpu.flag_c;
    uint8_t result = zcpu_add8(cpu, x, 1, 0);
    cpu.flag_c = carry;
    return result;
}

// x + 0xFE + 1, so H ends as the borrow from bit 4.
inline uint8_t zcpu_dec8(zcpu_state& cpu, uint8_t x) {
    unsigned carry = cpu.flag_c;
    uint8_t result = zcpu_add8(cpu, x, 0xFE, 1);
    cpu.flag_h = !cpu.flag_h;
    cpu.flag_n = 1;
    cpu.flag_c = carry;
    return result;
}

// Y and X come from the operand, not from the difference.
inline void zcpu_cp8(zcpu_state& cpu, uint8_t x) {
    zcpu_sub8(cpu, cpu.a, x, 0);
    cpu.flag_y = (x >> 5) & 1;
    cpu.flag_x = (x >> 3) & 1;
}

inline void zcpu_logic_flags(zcpu_state& cpu, unsigned half) {
    zcpu_flags_szyxp(cpu, cpu.a);
    cpu.flag_h = half;
    cpu.flag_n = 0;
    cpu.flag_c = 0;
}
inline void zcpu_and8(zcpu_state& cpu, uint8_t x) { cpu.a &= x, zcpu_logic_flags(cpu, 1); }
inline void zcpu_or8(zcpu_state& cpu, uint8_t x) { cpu.a |= x, zcpu_logic_flags(cpu, 0); }
inline void zcpu_xor8(zcpu_state& cpu, uint8_t x) { cpu.a ^= x, zcpu_logic_flags(cpu, 0); }

inline void zcpu_daa(zcpu_state& cpu) {
    uint8_t a = cpu.a;
    unsigned low = a & 0x0F;
    uint8_t correction = 0;
    if (low > 9 || cpu.flag_h) correction |= 0x06;
    if (a > 0x99 || cpu.flag_c) correction |= 0x60, cpu.flag_c = 1;
    if (cpu.flag_n) {
        cpu.flag_h = cpu.flag_h && low < 6;
        cpu.a = uint8_t(a - correction);
    } else {
        cpu.flag_h = low > 9;
        cpu.a = uint8_t(a + correction);
    }
    zcpu_flags_szyxp(cpu, cpu.a);
}

// Two adder steps, low bytes first; the high step's flags stand.
inline uint16_t zcpu_add16_steps(zcpu_state& cpu, uint16_t x, uint16_t y, unsigned carry_in) {
    uint8_t low = zcpu_add8(cpu, uint8_t(x), uint8_t(y), carry_in);
    uint8_t high = zcpu_add8(cpu, uint8_t(x >> 8), uint8_t(y >> 8), cpu.flag_c);
    return uint16_t(high << 8 | low);
}

// ADD HL,rr / ADD IX,rr / ADD IY,rr: S, Z and P/V keep their values.
inline void zcpu_add_index(zcpu_state& cpu, uint16_t& reg, uint16_t value) {
    unsigned s = cpu.flag_s, z = cpu.flag_z, pv = cpu.flag_pv;
    cpu.wz = uint16_t(reg + 1);
    reg = zcpu_add16_steps(cpu, reg, value, 0);
    cpu.flag_s = s;
    cpu.flag_z = z;
    cpu.flag_pv = pv;
}

inline void zcpu_add16(zcpu_state& cpu, uint16_t value) {
    uint16_t hl = zcpu_hl(cpu);
    zcpu_add_index(cpu, hl, value);
    zcpu_set_hl(cpu, hl);
}

inline void zcpu_adc16(zcpu_state& cpu, uint16_t value) {
    uint16_t hl = zcpu_hl(cpu);
    cpu.wz = uint16_t(hl + 1);
    uint16_t result = zcpu_add16_steps(cpu, hl, value, cpu.flag_c);
    cpu.flag_z = result == 0;
    zcpu_set_hl(cpu, result);
}

// The high step takes the raw carry of the low step; both steps add complements.
inline void zcpu_sbc16(zcpu_state& cpu, uint16_t value) {
    uint16_t hl = zcpu_hl(cpu);
    cpu.wz = uint16_t(hl + 1);
    uint16_t result = zcpu_add16_steps(cpu, hl, uint16_t(~value), 1 - cpu.flag_c);
    cpu.flag_h = !cpu.flag_h;
    cpu.flag_c = !cpu.flag_c;
    cpu.flag_n = 1;
    cpu.flag_z = result == 0;
    zcpu_set_hl(cpu, result);
}

// The CB rotates and shifts: C is the bit shifted out.
inline uint8_t zcpu_shift_flags(zcpu_state& cpu, uint8_t result, unsigned carry) {
    zcpu_flags_szyxp(cpu, result);
    cpu.flag_h = 0;
    cpu.flag_n = 0;
    cpu.flag_c = carry;
    return result;
}
inline uint8_t zcpu_rlc(zcpu_state& cpu, uint8_t x) {
    return zcpu_shift_flags(cpu, uint8_t(x << 1 | x >> 7), x >> 7);
}
inline uint8_t zcpu_rrc(zcpu_state& cpu, uint8_t x) {
    return zcpu_shift_flags(cpu, uint8_t(x >> 1 | x << 7), x & 1);
}
inline uint8_t zcpu_rl(zcpu_state& cpu, uint8_t x) {
    return zcpu_shift_flags(cpu, uint8_t(x << 1 | cpu.flag_c), x >> 7);
}
inline uint8_t zcpu_rr(zcpu_state& cpu, uint8_t x) {
    return zcpu_shift_flags(cpu, uint8_t(x >> 1 | cpu.flag_c << 7), x & 1);
}
inline uint8_t zcpu_sla(zcpu_state& cpu, uint8_t x) { return zcpu_shift_flags(cpu, uint8_t(x << 1), x >> 7); }
inline uint8_t zcpu_sra(zcpu_state& cpu, uint8_t x) {
    return zcpu_shift_flags(cpu, uint8_t((x & 0x80) | x >> 1), x & 1);
}
// Undocumented: shifts left and puts 1 into bit 0.
inline uint8_t zcpu_sll(zcpu_state& cpu, uint8_t x) {
    return zcpu_shift_flags(cpu, uint8_t(x << 1 | 1), x >> 7);
}
inline uint8_t zcpu_srl(zcpu_state& cpu, uint8_t x) { return zcpu_shift_flags(cpu, uint8_t(x >> 1), x & 1); }

// The eight rotates and shifts by the opcode's bits 3 to 5.
inline uint8_t zcpu_rotate_by_kind(zcpu_state& cpu, unsigned kind, uint8_t x) {
    switch (kind) {
    case 0: return zcpu_rlc(cpu, x);
    case 1: return zcpu_rrc(cpu, x);
    case 2: return zcpu_rl(cpu, x);
    case 3: return zcpu_rr(cpu, x);
    case 4: return zcpu_sla(cpu, x);
    case 5: return zcpu_sra(cpu, x);
    case 6: return zcpu_sll(cpu, x);
    default: return zcpu_srl(cpu, x);
    }
}

// RLCA, RRCA, RLA, RRA: S, Z and P/V keep their values.
inline void zcpu_rotate_a(zcpu_state& cpu, uint8_t result, unsigned carry) {
    cpu.a = result;
    cpu.flag_y = (result >> 5) & 1;
    cpu.flag_x = (result >> 3) & 1;
    cpu.flag_h = 0;
    cpu.flag_n = 0;
    cpu.flag_c = carry;
}

// BIT n: Y and X come from `xy_source` (the register, wz or the address high byte).
inline void zcpu_bit(zcpu_state& cpu, unsigned n, uint8_t value, uint8_t xy_source) {
    unsigned clear = ((value >> n) & 1) ^ 1;
    cpu.flag_s = n == 7 && !clear;
    cpu.flag_z = clear;
    cpu.flag_pv = clear;
    cpu.flag_y = (xy_source >> 5) & 1;
    cpu.flag_x = (xy_source >> 3) & 1;
    cpu.flag_h = 1;
    cpu.flag_n = 0;
}
