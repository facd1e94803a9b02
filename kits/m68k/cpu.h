// The kit's one 68000: its hot state, bus helpers, status register and flag
// helpers shared by every instruction handler.
#pragma once

#include <cstdint>

#include "kits/m68k/m68k.h"

namespace m68k_kit {

struct cpu_core {
    uint32_t r[16];         // D0-D7 then A0-A7; r[15] is the active stack pointer
    uint32_t pc;            // address of the next word to fetch
    uint32_t other_sp;      // the inactive stack pointer (USP while S is 1, SSP while S is 0)
    uint32_t x, n, z, v, c; // condition codes, 0 or 1 each
    uint32_t s, t;          // supervisor and trace bits, 0 or 1
    uint32_t int_mask;      // 0-7
    uint32_t stopped;       // non-zero while waiting in STOP
    uint32_t irq_level;     // interrupt input, 0-7
    uint32_t nmi_latched;   // a rise of the input to 7 is taken once, whatever the mask
    int32_t remaining;      // cycles left in the running m68k_execute call
    int32_t budget;         // cycles of the running call (less what end_timeslice cut off)
};

extern cpu_core cpu;

using handler = void (*)(uint32_t opcode);

// Effective-address modes, in the order of the 68000's mode/register encoding.
enum ea_mode : int {
    ea_dn,
    ea_an,
    ea_ai,
    ea_pi,
    ea_pd,
    ea_di,
    ea_ix,
    ea_aw,
    ea_al,
    ea_pcdi,
    ea_pcix,
    ea_imm,
    ea_count
};

inline uint32_t& dreg(uint32_t n) { return cpu.r[n]; }
inline uint32_t& areg(uint32_t n) { return cpu.r[8 + n]; }

// --- Bus: every opcode and extension word through the immediate reads.

inline uint32_t fetch16() {
    uint32_t v = m68k_read_immediate_16(cpu.pc) & 0xFFFF;
    cpu.pc += 2;
    return v;
}

inline uint32_t fetch32() {
    uint32_t v = m68k_read_immediate_32(cpu.pc);
    cpu.pc += 4;
    return v;
}

template <int SZ> inline uint32_t read(uint32_t address) {
    if constexpr (SZ == 1)
        return m68k_read_memory_8(address) & 0xFF;
    else if constexpr (SZ == 2)
        return m68k_read_memory_16(address) & 0xFFFF;
    else
        return m68k_read_memory_32(address);
}

template <int SZ> inline void write(uint32_t address, uint32_t value) {
    if constexpr (SZ == 1)
        m68k_write_memory_8(address, value & 0xFF);
    else if constexpr (SZ == 2)
        m68k_write_memory_16(address, value & 0xFFFF);
    else
        m68k_write_memory_32(address, value);
}

// MOVE.L and MOVEM.L to -(An): the low word, at the higher address, goes first.
inline void write32_predec(uint32_t address, uint32_t value) {
    m68k_write_memory_16(address + 2, value & 0xFFFF);
    m68k_write_memory_16(address, value >> 16);
}

inline void push32(uint32_t value) {
    cpu.r[15] -= 4;
    m68k_write_memory_32(cpu.r[15], value);
}

inline uint32_t pop32() {
    uint32_t v = m68k_read_memory_32(cpu.r[15]);
    cpu.r[15] += 4;
    return v;
}

inline uint32_t pop16() {
    uint32_t v = m68k_read_memory_16(cpu.r[15]) & 0xFFFF;
    cpu.r[15] += 2;
    return v;
}

// --- Sizes and flags.

template <int SZ> constexpr uint32_t size_mask = SZ == 1 ? 0xFFu : SZ == 2 ? 0xFFFFu : 0xFFFFFFFFu;

template <int SZ> inline uint32_t msb(uint32_t v) { return (v >> (SZ * 8 - 1)) & 1; }

template <int SZ> inline uint32_t sign_extend(uint32_t v) {
    if constexpr (SZ == 1)
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
    else if constexpr (SZ == 2)
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    else
        return v;
}

// Replaces the low byte, word or the whole of a data register.
template <int SZ> inline void set_low(uint32_t& reg, uint32_t v) {
    if constexpr (SZ == 4)
        reg = v;
    else
        reg = (reg & ~size_mask<SZ>) | (v & size_mask<SZ>);
}

template <int SZ> [[gnu::always_inline]] inline void set_nz(uint32_t res) {
    cpu.n = msb<SZ>(res);
    cpu.z = (res & size_mask<SZ>) == 0;
}

// MOVE, TST and the logical operations: N and Z from the result, V = C = 0.
template <int SZ> [[gnu::always_inline]] inline void set_logic(uint32_t res) {
    set_nz<SZ>(res);
    cpu.v = 0;
    cpu.c = 0;
}

template <int SZ> [[gnu::always_inline]] inline uint32_t add_flags(uint32_t src, uint32_t dst) {
    uint32_t res = (dst + src) & size_mask<SZ>;
    set_nz<SZ>(res);
    cpu.v = msb<SZ>((src ^ res) & (dst ^ res));
    cpu.c = cpu.x = msb<SZ>((src & dst) | (~res & (src | dst)));
    return res;
}

template <int SZ> [[gnu::always_inline]] inline uint32_t sub_flags(uint32_t src, uint32_t dst) {
    uint32_t res = (dst - src) & size_mask<SZ>;
    set_nz<SZ>(res);
    cpu.v = msb<SZ>((src ^ dst) & (res ^ dst));
    cpu.c = cpu.x = msb<SZ>((src & res) | (~dst & (src | res)));
    return res;
}

// CMP: as SUB but X is kept and nothing is stored.
template <int SZ> [[gnu::always_inline]] inline void cmp_flags(uint32_t src, uint32_t dst) {
    uint32_t res = (dst - src) & size_mask<SZ>;
    set_nz<SZ>(res);
    cpu.v = msb<SZ>((src ^ dst) & (res ^ dst));
    cpu.c = msb<SZ>((src & res) | (~dst & (src | res)));
}

// ADDX and SUBX: X enters the sum, and Z is only ever cleared.
template <int SZ> [[gnu::always_inline]] inline uint32_t addx_flags(uint32_t src, uint32_t dst) {
    uint32_t res = (dst + src + cpu.x) & size_mask<SZ>;
    cpu.n = msb<SZ>(res);
    if (res) cpu.z = 0;
    cpu.v = msb<SZ>((src ^ res) & (dst ^ res));
    cpu.c = cpu.x = msb<SZ>((src & dst) | (~res & (src | dst)));
    return res;
}

template <int SZ> [[gnu::always_inline]] inline uint32_t subx_flags(uint32_t src, uint32_t dst) {
    uint32_t res = (dst - src - cpu.x) & size_mask<SZ>;
    cpu.n = msb<SZ>(res);
    if (res) cpu.z = 0;
    cpu.v = msb<SZ>((src ^ dst) & (res ^ dst));
    cpu.c = cpu.x = msb<SZ>((src & res) | (~dst & (src | res)));
    return res;
}

// Set bits of a 16-bit value (MULU, MULS timing), without a library call.
inline uint32_t count_bits16(uint32_t v) {
    v &= 0xFFFF;
    v = v - ((v >> 1) & 0x5555);
    v = (v & 0x3333) + ((v >> 2) & 0x3333);
    v = (v + (v >> 4)) & 0x0F0F;
    return (v + (v >> 8)) & 0x1F;
}

// --- Status register.

inline uint32_t get_ccr() { return cpu.x << 4 | cpu.n << 3 | cpu.z << 2 | cpu.v << 1 | cpu.c; }

inline uint32_t get_sr() { return cpu.t << 15 | cpu.s << 13 | cpu.int_mask << 8 | get_ccr(); }

inline void set_ccr(uint32_t v) {
    cpu.x = (v >> 4) & 1;
    cpu.n = (v >> 3) & 1;
    cpu.z = (v >> 2) & 1;
    cpu.v = (v >> 1) & 1;
    cpu.c = v & 1;
}

// Enters or leaves supervisor mode, exchanging the active and stored stack pointers.
inline void set_s(uint32_t s) {
    if (s != cpu.s) {
        uint32_t sp = cpu.r[15];
        cpu.r[15] = cpu.other_sp;
        cpu.other_sp = sp;
        cpu.s = s;
    }
}

// A write of the whole SR by an instruction: S switches the stacks.
inline void set_sr(uint32_t v) {
    cpu.t = (v >> 15) & 1;
    cpu.int_mask = (v >> 8) & 7;
    set_ccr(v);
    set_s((v >> 13) & 1);
}

// 68000 condition codes 0-15: T F HI LS CC CS NE EQ VC VS PL MI GE LT GT LE.
inline bool condition(uint32_t cc) {
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !cpu.c && !cpu.z;
    case 3: return cpu.c || cpu.z;
    case 4: return !cpu.c;
    case 5: return cpu.c;
    case 6: return !cpu.z;
    case 7: return cpu.z;
    case 8: return !cpu.v;
    case 9: return cpu.v;
    case 10: return !cpu.n;
    case 11: return cpu.n;
    case 12: return cpu.n == cpu.v;
    case 13: return cpu.n != cpu.v;
    case 14: return !cpu.z && cpu.n == cpu.v;
    default: return cpu.z || cpu.n != cpu.v;
    }
}

// --- Exceptions (execute.cpp).

// The six-byte frame: PC (one 32-bit write), then SR, then the vector read.
// Adds `cycles` to the running instruction's cost.
void take_exception(uint32_t vector, uint32_t stacked_pc, int cycles);
// A privileged instruction in user mode; `opcode` is the faulting word, read
// before any extension word.
void privilege_violation(uint32_t opcode);
// Ends the running m68k_execute call after the current instruction.
void end_slice();

// The per-opcode tables (decode.cpp).
extern handler handlers[65536];
extern uint8_t base_cycles[65536];

} // namespace m68k_kit
