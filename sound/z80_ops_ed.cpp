// The ED group of the Z80 core, with the block instructions.
#include "sound/z80_alu.h"

#include <cstdio>

// T-states by opcode; a block instruction holds the cost of a step that does
// not repeat; undefined codes cost 8.
// clang-format off
const uint8_t zcpu_cycles_ed[256] = {
//   x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // 0x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // 1x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // 2x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // 3x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9, // 4x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9, // 5x
    12, 12, 15, 20,  8, 14,  8, 18, 12, 12, 15, 20,  8, 14,  8, 18, // 6x
    12, 12, 15, 20,  8, 14,  8,  8, 12, 12, 15, 20,  8, 14,  8,  8, // 7x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // 8x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // 9x
    16, 16, 16, 16,  8,  8,  8,  8, 16, 16, 16, 16,  8,  8,  8,  8, // Ax
    16, 16, 16, 16,  8,  8,  8,  8, 16, 16, 16, 16,  8,  8,  8,  8, // Bx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // Cx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // Dx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // Ex
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, // Fx
};
// clang-format on

// IN r,(C): C, Y and X keep their values.
static uint8_t zcpu_in_c(zcpu_state& cpu) {
    uint8_t value = cpu.port_read(cpu, cpu.c);
    cpu.flag_s = value >> 7;
    cpu.flag_z = value == 0;
    cpu.flag_pv = zcpu_parity_even(value);
    cpu.flag_h = 0;
    cpu.flag_n = 0;
    return value;
}

// LD A,I and LD A,R: P/V reports iff2; C, Y and X keep their values.
static void zcpu_ld_a_ir(zcpu_state& cpu, uint8_t value) {
    cpu.a = value;
    cpu.flag_s = value >> 7;
    cpu.flag_z = value == 0;
    cpu.flag_pv = cpu.iff2;
    cpu.flag_h = 0;
    cpu.flag_n = 0;
}

// RRD and RLD: the nibbles rotate between A and (HL).
static void zcpu_rotate_digit(zcpu_state& cpu, bool left) {
    uint16_t hl = zcpu_hl(cpu);
    uint8_t m = zcpu_read8(cpu, hl);
    uint8_t a = cpu.a;
    if (left) {
        zcpu_write8(cpu, hl, uint8_t(m << 4 | (a & 0x0F)));
        cpu.a = uint8_t((a & 0xF0) | m >> 4);
    } else {
        zcpu_write8(cpu, hl, uint8_t(a << 4 | m >> 4));
        cpu.a = uint8_t((a & 0xF0) | (m & 0x0F));
    }
    cpu.wz = uint16_t(hl + 1);
    zcpu_flags_szyxp(cpu, cpu.a);
    cpu.flag_h = 0;
    cpu.flag_n = 0;
}

// One LDI (step 1) or LDD (step -1); wz is not touched.
static void zcpu_ld_step(zcpu_state& cpu, int step) {
    uint16_t hl = zcpu_hl(cpu), de = zcpu_de(cpu);
    uint8_t byte = zcpu_read8(cpu, hl);
    zcpu_write8(cpu, de, byte);
    zcpu_set_hl(cpu, uint16_t(hl + step));
    zcpu_set_de(cpu, uint16_t(de + step));
    uint16_t bc = uint16_t(zcpu_bc(cpu) - 1);
    zcpu_set_bc(cpu, bc);
    uint8_t n = uint8_t(byte + cpu.a);
    cpu.flag_y = (n >> 1) & 1;
    cpu.flag_x = (n >> 3) & 1;
    cpu.flag_pv = bc != 0;
    cpu.flag_h = 0;
    cpu.flag_n = 0;
}
static void zcpu_ldi(zcpu_state& cpu) { zcpu_ld_step(cpu, 1); }
static void zcpu_ldd(zcpu_state& cpu) { zcpu_ld_step(cpu, -1); }

// One CPI (step 1) or CPD (step -1): S, Z and H from A - (HL); C kept.
static void zcpu_cp_step(zcpu_state& cpu, int step) {
    uint16_t hl = zcpu_hl(cpu);
    uint8_t byte = zcpu_read8(cpu, hl);
    unsigned carry = cpu.flag_c;
    uint8_t difference = zcpu_sub8(cpu, cpu.a, byte, 0);
    cpu.flag_c = carry;
    zcpu_set_hl(cpu, uint16_t(hl + step));
    uint16_t bc = uint16_t(zcpu_bc(cpu) - 1);
    zcpu_set_bc(cpu, bc);
    cpu.flag_pv = bc != 0;
    cpu.wz = uint16_t(cpu.wz + step);
    uint8_t n = uint8_t(difference - cpu.flag_h);
    cpu.flag_y = (n >> 1) & 1;
    cpu.flag_x = (n >> 3) & 1;
}
static void zcpu_cpi(zcpu_state& cpu) { zcpu_cp_step(cpu, 1); }
static void zcpu_cpd(zcpu_state& cpu) { zcpu_cp_step(cpu, -1); }

// After INI, IND, OUTI, OUTD: B counts down; only Z and N change.
static void zcpu_io_step_end(zcpu_state& cpu, uint16_t hl, int step) {
    zcpu_set_hl(cpu, uint16_t(hl + step));
    cpu.b--;
    cpu.flag_z = cpu.b == 0;
    cpu.flag_n = 1;
    cpu.wz = uint16_t(zcpu_bc(cpu) + (step > 0 ? 1 : -2));
}

// INI (step 1) or IND (step -1): the port is read with B not yet decremented.
static void zcpu_ini(zcpu_state& cpu, int step) {
    uint16_t hl = zcpu_hl(cpu);
    zcpu_write8(cpu, hl, cpu.port_read(cpu, cpu.c));
    zcpu_io_step_end(cpu, hl, step);
}

// OUTI (step 1) or OUTD (step -1): the port is written before B counts down.
static void zcpu_outi(zcpu_state& cpu, int step) {
    uint16_t hl = zcpu_hl(cpu);
    cpu.port_write(cpu, cpu.c, zcpu_read8(cpu, hl));
    zcpu_io_step_end(cpu, hl, step);
}

// A repeat runs the instruction again from its ED byte, so interrupts can
// come in between steps.
static void zcpu_repeat(zcpu_state& cpu) {
    cpu.pc = uint16_t(cpu.pc - 2);
    cpu.cycles += 5;
}

static void zcpu_repeat_move(zcpu_state& cpu) {
    if (zcpu_bc(cpu) == 0) return;
    zcpu_repeat(cpu);
    cpu.wz = uint16_t(cpu.pc + 1);
}

static void zcpu_repeat_compare(zcpu_state& cpu) {
    if (zcpu_bc(cpu) != 0 && !cpu.flag_z) {
        zcpu_repeat(cpu);
        cpu.wz = uint16_t(cpu.pc + 1);
    } else {
        cpu.wz++;
    }
}

static void zcpu_repeat_io(zcpu_state& cpu) {
    if (cpu.b != 0) zcpu_repeat(cpu);
}

static void zcpu_retn(zcpu_state& cpu) {
    cpu.iff1 = cpu.iff2;
    zcpu_ret(cpu);
}

void zcpu_exec_ed(zcpu_state& cpu, uint8_t opcode) {
    cpu.cycles += zcpu_cycles_ed[opcode];
    zcpu_step_r(cpu);
    switch (opcode) {
    case 0x40: cpu.b = zcpu_in_c(cpu); break;                                                 // IN B,(C)
    case 0x41: cpu.port_write(cpu, cpu.c, cpu.b); break;                                      // OUT (C),B
    case 0x42: zcpu_sbc16(cpu, zcpu_bc(cpu)); break;                                          // SBC HL,BC
    case 0x43: zcpu_store_word(cpu, zcpu_bc(cpu)); break;                                     // LD (nn),BC
    case 0x44: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG
    case 0x45: zcpu_retn(cpu); break;                                                         // RETN
    case 0x46: cpu.irq_mode = 0; break;                                                       // IM 0
    case 0x47: cpu.i = cpu.a; break;                                                          // LD I,A
    case 0x48: cpu.c = zcpu_in_c(cpu); break;                                                 // IN C,(C)
    case 0x49: cpu.port_write(cpu, cpu.c, cpu.c); break;                                      // OUT (C),C
    case 0x4A: zcpu_adc16(cpu, zcpu_bc(cpu)); break;                                          // ADC HL,BC
    case 0x4B: zcpu_set_bc(cpu, zcpu_load_word(cpu)); break;                                  // LD BC,(nn)
    case 0x4C: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG (mirror)
    case 0x4D: zcpu_ret(cpu); break;                                                          // RETI
    case 0x4F: cpu.r = cpu.a; break;                                                          // LD R,A
    case 0x50: cpu.d = zcpu_in_c(cpu); break;                                                 // IN D,(C)
    case 0x51: cpu.port_write(cpu, cpu.c, cpu.d); break;                                      // OUT (C),D
    case 0x52: zcpu_sbc16(cpu, zcpu_de(cpu)); break;                                          // SBC HL,DE
    case 0x53: zcpu_store_word(cpu, zcpu_de(cpu)); break;                                     // LD (nn),DE
    case 0x54: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG (mirror)
    case 0x55: zcpu_retn(cpu); break;                                                         // RETN (mirror)
    case 0x56: cpu.irq_mode = 1; break;                                                       // IM 1
    case 0x57: zcpu_ld_a_ir(cpu, cpu.i); break;                                               // LD A,I
    case 0x58: cpu.e = zcpu_in_c(cpu); break;                                                 // IN E,(C)
    case 0x59: cpu.port_write(cpu, cpu.c, cpu.e); break;                                      // OUT (C),E
    case 0x5A: zcpu_adc16(cpu, zcpu_de(cpu)); break;                                          // ADC HL,DE
    case 0x5B: zcpu_set_de(cpu, zcpu_load_word(cpu)); break;                                  // LD DE,(nn)
    case 0x5C: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG (mirror)
    case 0x5D: zcpu_retn(cpu); break;                                                         // RETN (mirror)
    case 0x5E: cpu.irq_mode = 2; break;                                                       // IM 2
    case 0x5F: zcpu_ld_a_ir(cpu, cpu.r); break;                                               // LD A,R
    case 0x60: cpu.h = zcpu_in_c(cpu); break;                                                 // IN H,(C)
    case 0x61: cpu.port_write(cpu, cpu.c, cpu.h); break;                                      // OUT (C),H
    case 0x62: zcpu_sbc16(cpu, zcpu_hl(cpu)); break;                                          // SBC HL,HL
    case 0x63: zcpu_store_word(cpu, zcpu_hl(cpu)); break;                                     // LD (nn),HL
    case 0x64: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG (mirror)
    case 0x65: zcpu_retn(cpu); break;                                                         // RETN (mirror)
    case 0x66: cpu.irq_mode = 0; break;                                                       // IM 0 (mirror)
    case 0x67: zcpu_rotate_digit(cpu, false); break;                                          // RRD
    case 0x68: cpu.l = zcpu_in_c(cpu); break;                                                 // IN L,(C)
    case 0x69: cpu.port_write(cpu, cpu.c, cpu.l); break;                                      // OUT (C),L
    case 0x6A: zcpu_adc16(cpu, zcpu_hl(cpu)); break;                                          // ADC HL,HL
    case 0x6B: zcpu_set_hl(cpu, zcpu_load_word(cpu)); break;                                  // LD HL,(nn)
    case 0x6C: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG (mirror)
    case 0x6D: zcpu_retn(cpu); break;                                                         // RETN (mirror)
    case 0x6F: zcpu_rotate_digit(cpu, true); break;                                           // RLD
    case 0x70: zcpu_in_c(cpu); break;                                                         // IN (C)
    case 0x71: cpu.port_write(cpu, cpu.c, 0); break;                                          // OUT (C),0
    case 0x72: zcpu_sbc16(cpu, cpu.sp); break;                                                // SBC HL,SP
    case 0x73: zcpu_store_word(cpu, cpu.sp); break;                                           // LD (nn),SP
    case 0x74: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG (mirror)
    case 0x75: zcpu_retn(cpu); break;                                                         // RETN (mirror)
    case 0x76: cpu.irq_mode = 1; break;                                                       // IM 1 (mirror)
    case 0x78: cpu.a = zcpu_in_c(cpu), cpu.wz = uint16_t(zcpu_bc(cpu) + 1); break;            // IN A,(C)
    case 0x79: cpu.port_write(cpu, cpu.c, cpu.a), cpu.wz = uint16_t(zcpu_bc(cpu) + 1); break; // OUT (C),A
    case 0x7A: zcpu_adc16(cpu, cpu.sp); break;                                                // ADC HL,SP
    case 0x7B: cpu.sp = zcpu_load_word(cpu); break;                                           // LD SP,(nn)
    case 0x7C: cpu.a = zcpu_sub8(cpu, 0, cpu.a, 0); break;                                    // NEG (mirror)
    case 0x7D: zcpu_retn(cpu); break;                                                         // RETN (mirror)
    case 0x7E: cpu.irq_mode = 2; break;                                                       // IM 2 (mirror)
    case 0xA0: zcpu_ldi(cpu); break;                                                          // LDI
    case 0xA1: zcpu_cpi(cpu); break;                                                          // CPI
    case 0xA2: zcpu_ini(cpu, 1); break;                                                       // INI
    case 0xA3: zcpu_outi(cpu, 1); break;                                                      // OUTI
    case 0xA8: zcpu_ldd(cpu); break;                                                          // LDD
    case 0xA9: zcpu_cpd(cpu); break;                                                          // CPD
    case 0xAA: zcpu_ini(cpu, -1); break;                                                      // IND
    case 0xAB: zcpu_outi(cpu, -1); break;                                                     // OUTD
    case 0xB0: zcpu_ldi(cpu), zcpu_repeat_move(cpu); break;                                   // LDIR
    case 0xB1: zcpu_cpi(cpu), zcpu_repeat_compare(cpu); break;                                // CPIR
    case 0xB2: zcpu_ini(cpu, 1), zcpu_repeat_io(cpu); break;                                  // INIR
    case 0xB3: zcpu_outi(cpu, 1), zcpu_repeat_io(cpu); break;                                 // OTIR
    case 0xB8: zcpu_ldd(cpu), zcpu_repeat_move(cpu); break;                                   // LDDR
    case 0xB9: zcpu_cpd(cpu), zcpu_repeat_compare(cpu); break;                                // CPDR
    case 0xBA: zcpu_ini(cpu, -1), zcpu_repeat_io(cpu); break;                                 // INDR
    case 0xBB: zcpu_outi(cpu, -1), zcpu_repeat_io(cpu); break;                                // OTDR
    default:
        // Undefined: reported each time, otherwise an 8 T-state no-operation.
        std::fprintf(stderr, "unknown ED opcode: %02X\n", opcode);
        break;
    }
}
