/*
 * Carries out 68000 arithmetic on plain values and reads and writes guest memory through 64 KiB
 * pages. Operands come in as arguments, while the flags live in the shared cpu_state and are both
 * input and output. X from one call feeds the BCD, NEGX and rotate-through-extend calls that
 * follow, so calls must keep the order of the guest's instructions. The shifts that exist in
 * several widths share one template per kind, which masks the operand, picks a case by count and
 * sets the flags.
 */
#include "generated/support_functions.h"

#include "exec/cpu_state.h"
#include "machine/slow_paths.h"

namespace {

// Width 32 has its own case because shifting a 32-bit value by 32 is undefined in C++.
template <int W> constexpr uint32_t width_mask = W == 32 ? 0xFFFFFFFFu : (1u << W) - 1;

template <int W> uint8_t top_bit(uint32_t value) { return (value >> (W - 1)) & 1; }

// Leaves V, C and X alone; each caller settles those itself.
template <int W> void set_nz(uint32_t result) {
    cpu_state.n_flag = top_bit<W>(result);
    cpu_state.z_flag = (result & width_mask<W>) == 0;
}

void set_carry_and_extend(uint32_t bit) { cpu_state.c_flag = cpu_state.x_flag = static_cast<uint8_t>(bit); }

template <int W> uint32_t arithmetic_shift_right(uint32_t value, uint32_t count) {
    const uint32_t v = value & width_mask<W>;
    const uint32_t n = count & 63;
    uint32_t result = v;
    if (n == 0) {
        // A zero count clears C but keeps X; N and Z still follow the value.
        cpu_state.c_flag = 0;
    } else if (n < W) {
        // Moves the operand's sign to bit 31 and back, so that copies of it fill the top. At width
        // 8, 0x81 becomes -127; shifted by 2 it gives 0xE0, and C and X take bit 1, here 0.
        const int32_t extended = static_cast<int32_t>(v << (32 - W)) >> (32 - W);
        result = static_cast<uint32_t>(extended >> n) & width_mask<W>;
        set_carry_and_extend((v >> (n - 1)) & 1);
    } else {
        // From a count of W on, only copies of the sign remain, and the last bit out is the sign
        // too. Shifting by n itself would be undefined at width 32.
        result = top_bit<W>(v) ? width_mask<W> : 0;
        set_carry_and_extend(top_bit<W>(v));
    }
    cpu_state.v_flag = 0;
    set_nz<W>(result);
    return result;
}

// V records a sign change at any step: the top n+1 bits were not all equal.
template <int W> uint32_t arithmetic_shift_left(uint32_t value, uint32_t count) {
    const uint32_t v = value & width_mask<W>;
    const uint32_t n = count & 63;
    uint32_t result = v;
    if (n == 0) {
        cpu_state.c_flag = 0;
        cpu_state.v_flag = 0;
    } else if (n < W) {
        result = (v << n) & width_mask<W>;
        set_carry_and_extend((v >> (W - n)) & 1);
        // Mask of the top n+1 bits. At width 8 with n = 2 it is 0xE0: 0x60 keeps 0x60, neither 0
        // nor the whole mask, so V is set.
        const uint32_t top = (0u - (1u << (W - 1 - n))) & width_mask<W>;
        cpu_state.v_flag = (v & top) != 0 && (v & top) != top;
    } else {
        result = 0;
        // At exactly W the last bit out is bit 0; beyond that only zeros leave. Any set bit
        // reaches the sign and is then replaced by 0, hence V for every nonzero operand.
        set_carry_and_extend(n == W ? v & 1 : 0);
        cpu_state.v_flag = v != 0;
    }
    set_nz<W>(result);
    return result;
}

// X sits above the operand's top bit: the rotation runs over w + 1 bits.
template <int W, bool left> uint32_t rotate_through_extend(uint32_t value, uint32_t count) {
    const uint32_t v = value & width_mask<W>;
    // A turn of W + 1 steps restores both value and X, so a count of 9 at width 8 acts like 0.
    const uint32_t m = (count & 63) % (W + 1);
    uint32_t result = v;
    if (m != 0) {
        const uint64_t wide = static_cast<uint64_t>(cpu_state.x_flag) << W | v;
        // `up` stays within 1 to W. At width 8, 0x01 rotated right by 1 with X clear has up = 8:
        // the bit lands in bit 8, so X becomes 1 and the result 0.
        const uint32_t up = left ? m : W + 1 - m; // a right rotation is a left one by the rest
        const uint64_t rotated = ((wide << up) | (wide >> (W + 1 - up))) & ((uint64_t{1} << (W + 1)) - 1);
        cpu_state.x_flag = static_cast<uint8_t>(rotated >> W);
        result = static_cast<uint32_t>(rotated) & width_mask<W>;
    }
    // C copies X even when nothing rotates, where the plain shifts would clear it.
    cpu_state.c_flag = cpu_state.x_flag;
    cpu_state.v_flag = 0;
    set_nz<W>(result);
    return result;
}

void write16(uint32_t address, uint16_t value) {
    // Dropping bit 0 puts the last possible offset at 0xFFFE, so the second byte stays inside the
    // page.
    const uint32_t a = address & 0xFFFFFE;
    uint8_t* page = cpu_state.write_pages[a >> 16];
    if (!page) {
        slow_write16(a, value);
        return;
    }
    page[a & 0xFFFF] = static_cast<uint8_t>(value >> 8);
    page[(a & 0xFFFF) + 1] = static_cast<uint8_t>(value);
}

} // namespace

// N and V follow the interpreter for input that is not BCD as well.
uint32_t op_abcd(uint32_t src, uint32_t dst) {
    const uint32_t s = src & 0xFF, d = dst & 0xFF;
    const uint32_t low = (d & 0x0F) + (s & 0x0F) + cpu_state.x_flag;
    // The 6 carries a low digit past 9 into the next one. 0x58 + 0x67 is 0xBF, corrected to 0xC5;
    // above 0x99 it loses 0xA0 and leaves 0x25 with carry, for 125.
    uint32_t sum = d + s + cpu_state.x_flag + (low > 9 ? 6 : 0);
    const uint32_t carry = sum > 0x99;
    if (carry) sum -= 0xA0;
    set_carry_and_extend(carry);
    cpu_state.n_flag = (sum >> 7) & 1;
    // `low` is at most 31, so its bit 7 is clear and V comes out equal to N.
    cpu_state.v_flag = ((~low & sum) >> 7) & 1;
    const uint32_t result = sum & 0xFF;
    if (result != 0) cpu_state.z_flag = 0;
    return result;
}

uint32_t op_sbcd(uint32_t src, uint32_t dst) {
    const uint32_t s = src & 0xFF, d = dst & 0xFF;
    const uint32_t low = (d & 0x0F) - (s & 0x0F) - cpu_state.x_flag;
    // A negative digit difference wraps to a huge unsigned value, so one comparison catches it.
    // For 0x42 - 0x17 the digit is -5, corrected to -11, and 0x30 - 11 gives 0x25.
    const uint32_t corrected = low <= 9 ? low : low - 6;
    uint32_t diff = (d & 0xF0) - (s & 0xF0) + corrected;
    // A negative total wraps as well: 0x10 - 0x20 exceeds 0x99, and adding 0xA0 leaves 0x90 with
    // borrow.
    const uint32_t borrow = diff > 0x99;
    if (borrow) diff += 0xA0;
    set_carry_and_extend(borrow);
    const uint32_t result = diff & 0xFF;
    cpu_state.v_flag = ((~low & diff) >> 7) & 1;
    cpu_state.n_flag = (result >> 7) & 1;
    if (result != 0) cpu_state.z_flag = 0;
    return result;
}

uint32_t op_negx16(uint32_t value) {
    const uint32_t s = value & 0xFFFF;
    const uint32_t t = s + cpu_state.x_flag;
    const uint32_t result = (0 - t) & 0xFFFF;
    // Tests the unmasked sum: 0xFFFF with X set gives 0x10000, whose result is 0 but which still
    // borrows.
    set_carry_and_extend(t != 0);
    cpu_state.v_flag = ((s & result) >> 15) & 1;
    cpu_state.n_flag = (result >> 15) & 1;
    // Z survives a zero result, so after a multiword chain it tells whether every part was zero.
    if (result != 0) cpu_state.z_flag = 0;
    return result;
}

uint32_t op_sub16(uint32_t src, uint32_t dst) {
    const uint32_t s = src & 0xFFFF, d = dst & 0xFFFF;
    const uint32_t result = (d - s) & 0xFFFF;
    set_carry_and_extend(s > d);
    // Overflow needs operands of different sign and a result whose sign differs from dst: 0x8000 -
    // 1 = 0x7FFF sets V.
    cpu_state.v_flag = (((s ^ d) & (result ^ d)) >> 15) & 1;
    cpu_state.n_flag = (result >> 15) & 1;
    cpu_state.z_flag = s == d;
    return result;
}

// 0x80000000 / -1 follows the interpreter: zero with Z set, not an overflow.
bool op_divs16(uint32_t divisor, uint32_t* reg) {
    const int32_t by = static_cast<int16_t>(divisor & 0xFFFF);
    if (by == 0) return false;
    // Must precede the division, since this quotient does not fit int32_t and dividing would be
    // undefined in C++.
    if (*reg == 0x80000000u && by == -1) {
        *reg = 0;
        cpu_state.n_flag = 0;
        cpu_state.z_flag = 1;
        cpu_state.v_flag = 0;
        cpu_state.c_flag = 0;
        return true;
    }
    const int32_t dividend = static_cast<int32_t>(*reg);
    // Truncates towards zero, so the remainder takes the dividend's sign: -7 / 2 gives -3 and -1,
    // stored as 0xFFFFFFFD.
    const int32_t quotient = dividend / by;
    const int32_t remainder = dividend - quotient * by;
    if (quotient < -32768 || quotient > 32767) {
        // The register, N, Z and C keep their values. The return is still true, because false
        // means a zero divisor.
        cpu_state.v_flag = 1;
        return true;
    }
    const uint32_t q = static_cast<uint32_t>(quotient) & 0xFFFF;
    *reg = (static_cast<uint32_t>(remainder) & 0xFFFF) << 16 | q;
    cpu_state.v_flag = 0;
    cpu_state.c_flag = 0;
    set_nz<16>(q);
    return true;
}

uint32_t op_asr8(uint32_t value, uint32_t count) { return arithmetic_shift_right<8>(value, count); }
uint32_t op_asr16(uint32_t value, uint32_t count) { return arithmetic_shift_right<16>(value, count); }
uint32_t op_asr32(uint32_t value, uint32_t count) { return arithmetic_shift_right<32>(value, count); }
uint32_t op_asl8(uint32_t value, uint32_t count) { return arithmetic_shift_left<8>(value, count); }
uint32_t op_asl16(uint32_t value, uint32_t count) { return arithmetic_shift_left<16>(value, count); }

uint32_t op_lsl16(uint32_t value, uint32_t count) {
    const uint32_t v = value & 0xFFFF;
    const uint32_t n = count & 63;
    uint32_t result = v;
    if (n == 0) {
        cpu_state.c_flag = 0;
    } else if (n <= 16) {
        // A count of 16 fits here because v sits in 32 bits: the result is 0 and C takes bit 0.
        result = (v << n) & 0xFFFF;
        set_carry_and_extend((v >> (16 - n)) & 1);
    } else {
        result = 0;
        set_carry_and_extend(0);
    }
    cpu_state.v_flag = 0;
    set_nz<16>(result);
    return result;
}

uint32_t op_lsr16(uint32_t value, uint32_t count) {
    const uint32_t v = value & 0xFFFF;
    const uint32_t n = count & 63;
    uint32_t result = v;
    if (n == 0) {
        cpu_state.c_flag = 0;
    } else if (n <= 16) {
        result = v >> n;
        // The last bit out is bit n - 1; at 16 that is bit 15, with a result of 0.
        set_carry_and_extend((v >> (n - 1)) & 1);
    } else {
        result = 0;
        set_carry_and_extend(0);
    }
    cpu_state.v_flag = 0;
    set_nz<16>(result);
    return result;
}

// ROR never touches X; a count of 16, 32 or 48 leaves the value but sets C.
uint32_t op_ror16(uint32_t value, uint32_t count) {
    const uint32_t v = value & 0xFFFF;
    const uint32_t n = count & 63;
    const uint32_t m = n & 15;
    const uint32_t result = m == 0 ? v : ((v >> m) | (v << (16 - m))) & 0xFFFF;
    // The last bit rotated out lands in bit 15, so C is read from there: 0x0001 by 1 gives 0x8000
    // and C = 1.
    cpu_state.c_flag = n == 0 ? 0 : (result >> 15) & 1;
    cpu_state.v_flag = 0;
    set_nz<16>(result);
    return result;
}

uint32_t op_roxr8(uint32_t value, uint32_t count) { return rotate_through_extend<8, false>(value, count); }
uint32_t op_roxr16(uint32_t value, uint32_t count) { return rotate_through_extend<16, false>(value, count); }
uint32_t op_roxr32(uint32_t value, uint32_t count) { return rotate_through_extend<32, false>(value, count); }
uint32_t op_roxl8(uint32_t value, uint32_t count) { return rotate_through_extend<8, true>(value, count); }
uint32_t op_roxl32(uint32_t value, uint32_t count) { return rotate_through_extend<32, true>(value, count); }

uint32_t flags_nz8(uint32_t value) {
    // Only the low byte counts: 0x1200 sets Z, yet is returned whole.
    set_nz<8>(value);
    cpu_state.v_flag = 0;
    cpu_state.c_flag = 0;
    return value;
}

uint32_t flags_nz32(uint32_t value) {
    set_nz<32>(value);
    cpu_state.v_flag = 0;
    cpu_state.c_flag = 0;
    return value;
}

uint8_t page_read8(uint32_t address) {
    // Address bits above 23 are dropped, so 0x01000010 reads the same byte as 0x10.
    const uint32_t a = address & 0xFFFFFF;
    const uint8_t* page = cpu_state.read_pages[a >> 16];
    return page ? page[a & 0xFFFF] : slow_read8(a);
}

// An even address keeps both bytes of the word in one page.
uint16_t page_read16(uint32_t address) {
    const uint32_t a = address & 0xFFFFFE;
    const uint8_t* page = cpu_state.read_pages[a >> 16];
    if (page) return static_cast<uint16_t>(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]);
    return slow_read16(a);
}

uint32_t page_read32(uint32_t address) {
    // A separate statement fixes the order; within one expression C++ could read the low word
    // first.
    const uint32_t high = page_read16(address);
    return high << 16 | page_read16(address + 2);
}

void page_write8(uint32_t address, uint8_t value) {
    // Keeps bit 0, unlike the word accesses, so odd addresses reach their own byte.
    const uint32_t a = address & 0xFFFFFF;
    uint8_t* page = cpu_state.write_pages[a >> 16];
    if (page)
        page[a & 0xFFFF] = value;
    else
        slow_write8(a, value);
}

void page_write32(uint32_t address, uint32_t value) {
    write16(address, static_cast<uint16_t>(value >> 16));
    // The second word may lie in another page: a long at 0x10FFFE ends in page 0x11, and one at
    // 0xFFFFFE wraps to address 0.
    write16(address + 2, static_cast<uint16_t>(value));
}
