// Inside the Z80 core: bus and stack access, register pairs, the refresh
// register, the F byte, and the group dispatchers with their cycle tables.
#pragma once

#include "sound/z80_core.h"

#include <cstdint>

extern const uint8_t zcpu_cycles_main[256];
extern const uint8_t zcpu_cycles_index[256];
extern const uint8_t zcpu_cycles_ed[256];

void zcpu_exec_main(zcpu_state& cpu, uint8_t opcode);
void zcpu_exec_cb(zcpu_state& cpu, uint8_t opcode);
void zcpu_exec_index(zcpu_state& cpu, uint8_t opcode, uint16_t& xy);
// The bytes after a DD or FD prefix that the unprefixed group has counted:
// a run of further prefixes, then the index group on the last one's register.
// A run longer than the address space can only repeat forever; the step ends
// after this many prefix bytes.
constexpr uint32_t zcpu_prefix_run_limit = 65536;
void zcpu_exec_prefixed(zcpu_state& cpu, uint8_t prefix);
void zcpu_exec_index_cb(zcpu_state& cpu, uint8_t opcode, uint16_t address);
void zcpu_exec_ed(zcpu_state& cpu, uint8_t opcode);
void zcpu_take_interrupts(zcpu_state& cpu);

inline uint16_t zcpu_bc(const zcpu_state& cpu) { return uint16_t(cpu.b << 8 | cpu.c); }
inline uint16_t zcpu_de(const zcpu_state& cpu) { return uint16_t(cpu.d << 8 | cpu.e); }
inline uint16_t zcpu_hl(const zcpu_state& cpu) { return uint16_t(cpu.h << 8 | cpu.l); }
inline void zcpu_set_bc(zcpu_state& cpu, uint16_t v) { cpu.b = uint8_t(v >> 8), cpu.c = uint8_t(v); }
inline void zcpu_set_de(zcpu_state& cpu, uint16_t v) { cpu.d = uint8_t(v >> 8), cpu.e = uint8_t(v); }
inline void zcpu_set_hl(zcpu_state& cpu, uint16_t v) { cpu.h = uint8_t(v >> 8), cpu.l = uint8_t(v); }

// Index register halves (IXH, IXL, IYH, IYL).
inline uint8_t zcpu_high(uint16_t xy) { return uint8_t(xy >> 8); }
inline uint8_t zcpu_low(uint16_t xy) { return uint8_t(xy); }
inline void zcpu_set_high(uint16_t& xy, uint8_t v) { xy = uint16_t((xy & 0x00FF) | v << 8); }
inline void zcpu_set_low(uint16_t& xy, uint8_t v) { xy = uint16_t((xy & 0xFF00) | v); }

inline uint8_t zcpu_read8(zcpu_state& cpu, uint16_t address) { return cpu.mem_read(cpu.context, address); }
inline void zcpu_write8(zcpu_state& cpu, uint16_t address, uint8_t value) {
    cpu.mem_write(cpu.context, address, value);
}

// Little-endian words; the high byte of a word at 0xFFFF comes from 0x0000.
inline uint16_t zcpu_read16(zcpu_state& cpu, uint16_t address) {
    uint8_t low = zcpu_read8(cpu, address);
    return uint16_t(low | zcpu_read8(cpu, uint16_t(address + 1)) << 8);
}
inline void zcpu_write16(zcpu_state& cpu, uint16_t address, uint16_t value) {
    zcpu_write8(cpu, address, uint8_t(value));
    zcpu_write8(cpu, uint16_t(address + 1), uint8_t(value >> 8));
}

inline uint8_t zcpu_fetch8(zcpu_state& cpu) { return zcpu_read8(cpu, cpu.pc++); }
inline uint16_t zcpu_fetch16(zcpu_state& cpu) {
    uint16_t value = zcpu_read16(cpu, cpu.pc);
    cpu.pc = uint16_t(cpu.pc + 2);
    return value;
}

// A push writes the low byte at sp - 2 first, then the high byte at sp - 1.
inline void zcpu_push16(zcpu_state& cpu, uint16_t value) {
    zcpu_write8(cpu, uint16_t(cpu.sp - 2), uint8_t(value));
    zcpu_write8(cpu, uint16_t(cpu.sp - 1), uint8_t(value >> 8));
    cpu.sp = uint16_t(cpu.sp - 2);
}
inline uint16_t zcpu_pop16(zcpu_state& cpu) {
    uint16_t value = zcpu_read16(cpu, cpu.sp);
    cpu.sp = uint16_t(cpu.sp + 2);
    return value;
}

// LD (nn),rr and LD rr,(nn) in every group: wz = nn + 1.
inline void zcpu_store_word(zcpu_state& cpu, uint16_t value) {
    uint16_t nn = zcpu_fetch16(cpu);
    zcpu_write16(cpu, nn, value);
    cpu.wz = uint16_t(nn + 1);
}
inline uint16_t zcpu_load_word(zcpu_state& cpu) {
    uint16_t nn = zcpu_fetch16(cpu);
    cpu.wz = uint16_t(nn + 1);
    return zcpu_read16(cpu, nn);
}

// A read-modify-write of one byte: read once, write back once.
template <uint8_t (*operation)(zcpu_state&, uint8_t)>
inline void zcpu_modify_at(zcpu_state& cpu, uint16_t address) {
    zcpu_write8(cpu, address, operation(cpu, zcpu_read8(cpu, address)));
}

// EX (SP),rr: wz takes the value read from the stack.
inline uint16_t zcpu_ex_sp(zcpu_state& cpu, uint16_t value) {
    uint16_t old = zcpu_read16(cpu, cpu.sp);
    zcpu_write16(cpu, cpu.sp, value);
    cpu.wz = old;
    return old;
}

inline void zcpu_call_to(zcpu_state& cpu, uint16_t address) {
    zcpu_push16(cpu, cpu.pc);
    cpu.pc = cpu.wz = address;
}
inline void zcpu_ret(zcpu_state& cpu) { cpu.pc = cpu.wz = zcpu_pop16(cpu); }

// The refresh counter runs in the low seven bits; bit 7 only changes by LD R,A.
inline void zcpu_step_r(zcpu_state& cpu) { cpu.r = uint8_t((cpu.r & 0x80) | ((cpu.r + 1) & 0x7F)); }
inline void zcpu_unstep_r(zcpu_state& cpu) { cpu.r = uint8_t((cpu.r & 0x80) | ((cpu.r - 1) & 0x7F)); }

// F: S Z Y H X P/V N C from bit 7 down.
inline uint8_t zcpu_compose_f(const zcpu_state& cpu) {
    return uint8_t(cpu.flag_s << 7 | cpu.flag_z << 6 | cpu.flag_y << 5 | cpu.flag_h << 4 | cpu.flag_x << 3 |
                   cpu.flag_pv << 2 | cpu.flag_n << 1 | cpu.flag_c);
}
inline void zcpu_split_f(zcpu_state& cpu, uint8_t f) {
    cpu.flag_s = f >> 7;
    cpu.flag_z = (f >> 6) & 1;
    cpu.flag_y = (f >> 5) & 1;
    cpu.flag_h = (f >> 4) & 1;
    cpu.flag_x = (f >> 3) & 1;
    cpu.flag_pv = (f >> 2) & 1;
    cpu.flag_n = (f >> 1) & 1;
    cpu.flag_c = f & 1;
}
