// The unprefixed and CB groups of the Z80 core.
#include "sound/z80_alu.h"

#include <utility>

// T-states by opcode: conditionals hold their not-taken cost, prefixes 0.
// clang-format off
const uint8_t zcpu_cycles_main[256] = {
//   x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
      4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4, // 0x
      8, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4, // 1x
      7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4, // 2x
      7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4, // 3x
      4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4, // 4x
      4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4, // 5x
      4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4, // 6x
      7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4, // 7x
      4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4, // 8x
      4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4, // 9x
      4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4, // Ax
      4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4, // Bx
      5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  0, 10, 17,  7, 11, // Cx
      5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  0,  7, 11, // Dx
      5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  0,  7, 11, // Ex
      5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  0,  7, 11, // Fx
};
// clang-format on

// JR cc and DJNZ: the displacement is read either way; a branch costs 5 more.
static void zcpu_jr_if(zcpu_state& cpu, bool condition) {
    int8_t displacement = int8_t(zcpu_fetch8(cpu));
    if (!condition) return;
    cpu.pc = cpu.wz = uint16_t(cpu.pc + displacement);
    cpu.cycles += 5;
}

// JP cc and CALL cc set wz to the address whether or not they branch.
static void zcpu_jp_if(zcpu_state& cpu, bool condition) {
    cpu.wz = zcpu_fetch16(cpu);
    if (condition) cpu.pc = cpu.wz;
}

static void zcpu_call_if(zcpu_state& cpu, bool condition) {
    uint16_t address = zcpu_fetch16(cpu);
    cpu.wz = address;
    if (!condition) return;
    zcpu_call_to(cpu, address);
    cpu.cycles += 7;
}

static void zcpu_ret_if(zcpu_state& cpu, bool condition) {
    if (!condition) return;
    zcpu_ret(cpu);
    cpu.cycles += 6;
}

static void zcpu_ex_af(zcpu_state& cpu) {
    uint8_t f = zcpu_compose_f(cpu);
    zcpu_split_f(cpu, cpu.f_alt);
    cpu.f_alt = f;
    uint8_t a = cpu.a;
    cpu.a = cpu.a_alt;
    cpu.a_alt = a;
}

static void zcpu_exx(zcpu_state& cpu) {
    std::swap(cpu.b, cpu.b_alt);
    std::swap(cpu.c, cpu.c_alt);
    std::swap(cpu.d, cpu.d_alt);
    std::swap(cpu.e, cpu.e_alt);
    std::swap(cpu.h, cpu.h_alt);
    std::swap(cpu.l, cpu.l_alt);
}

// LD (BC),A, LD (DE),A, LD (nn),A: wz = A, then the low address byte + 1.
static void zcpu_store_a(zcpu_state& cpu, uint16_t address, uint8_t low) {
    zcpu_write8(cpu, address, cpu.a);
    cpu.wz = uint16_t(cpu.a << 8 | uint8_t(low + 1));
}
static void zcpu_store_a_nn(zcpu_state& cpu) {
    uint16_t nn = zcpu_fetch16(cpu);
    zcpu_store_a(cpu, nn, uint8_t(nn));
}

// LD A,(BC), LD A,(DE), LD A,(nn): wz = address + 1.
static void zcpu_load_a(zcpu_state& cpu, uint16_t address) {
    cpu.a = zcpu_read8(cpu, address);
    cpu.wz = uint16_t(address + 1);
}

static void zcpu_jr(zcpu_state& cpu) {
    int8_t displacement = int8_t(zcpu_fetch8(cpu));
    cpu.pc = cpu.wz = uint16_t(cpu.pc + displacement);
}

// OUT (n),A and IN A,(n): wz = A (before the instruction), then n + 1.
static void zcpu_out_n(zcpu_state& cpu) {
    uint8_t n = zcpu_fetch8(cpu);
    cpu.port_write(cpu, n, cpu.a);
    cpu.wz = uint16_t(cpu.a << 8 | uint8_t(n + 1));
}
static void zcpu_in_n(zcpu_state& cpu) {
    uint8_t n = zcpu_fetch8(cpu);
    cpu.wz = uint16_t(cpu.a << 8 | uint8_t(n + 1));
    cpu.a = cpu.port_read(cpu, n);
}

static void zcpu_pop_af(zcpu_state& cpu) {
    uint16_t af = zcpu_pop16(cpu);
    cpu.a = uint8_t(af >> 8);
    zcpu_split_f(cpu, uint8_t(af));
}

// CPL, SCF, CCF: Y and X from A; S, Z and P/V keep their values.
static void zcpu_a_flags_yx(zcpu_state& cpu) {
    cpu.flag_y = (cpu.a >> 5) & 1;
    cpu.flag_x = (cpu.a >> 3) & 1;
}
static void zcpu_cpl(zcpu_state& cpu) {
    cpu.a = uint8_t(~cpu.a);
    cpu.flag_h = 1;
    cpu.flag_n = 1;
    zcpu_a_flags_yx(cpu);
}
static void zcpu_scf(zcpu_state& cpu) {
    cpu.flag_c = 1;
    cpu.flag_h = 0;
    cpu.flag_n = 0;
    zcpu_a_flags_yx(cpu);
}
static void zcpu_ccf(zcpu_state& cpu) {
    cpu.flag_h = cpu.flag_c;
    cpu.flag_c = !cpu.flag_c;
    cpu.flag_n = 0;
    zcpu_a_flags_yx(cpu);
}

void zcpu_exec_main(zcpu_state& cpu, uint8_t opcode) {
    cpu.cycles += zcpu_cycles_main[opcode];
    zcpu_step_r(cpu);
    switch (opcode) {
    case 0x00: break;                                                                           // NOP
    case 0x01: zcpu_set_bc(cpu, zcpu_fetch16(cpu)); break;                                      // LD BC,nn
    case 0x02: zcpu_store_a(cpu, zcpu_bc(cpu), cpu.c); break;                                   // LD (BC),A
    case 0x03: zcpu_set_bc(cpu, uint16_t(zcpu_bc(cpu) + 1)); break;                             // INC BC
    case 0x04: cpu.b = zcpu_inc8(cpu, cpu.b); break;                                            // INC B
    case 0x05: cpu.b = zcpu_dec8(cpu, cpu.b); break;                                            // DEC B
    case 0x06: cpu.b = zcpu_fetch8(cpu); break;                                                 // LD B,n
    case 0x07: zcpu_rotate_a(cpu, uint8_t(cpu.a << 1 | cpu.a >> 7), cpu.a >> 7); break;         // RLCA
    case 0x08: zcpu_ex_af(cpu); break;                                                          // EX AF,AF'
    case 0x09: zcpu_add16(cpu, zcpu_bc(cpu)); break;                                            // ADD HL,BC
    case 0x0A: zcpu_load_a(cpu, zcpu_bc(cpu)); break;                                           // LD A,(BC)
    case 0x0B: zcpu_set_bc(cpu, uint16_t(zcpu_bc(cpu) - 1)); break;                             // DEC BC
    case 0x0C: cpu.c = zcpu_inc8(cpu, cpu.c); break;                                            // INC C
    case 0x0D: cpu.c = zcpu_dec8(cpu, cpu.c); break;                                            // DEC C
    case 0x0E: cpu.c = zcpu_fetch8(cpu); break;                                                 // LD C,n
    case 0x0F: zcpu_rotate_a(cpu, uint8_t(cpu.a >> 1 | cpu.a << 7), cpu.a & 1); break;          // RRCA
    case 0x10: cpu.b--, zcpu_jr_if(cpu, cpu.b != 0); break;                                     // DJNZ e
    case 0x11: zcpu_set_de(cpu, zcpu_fetch16(cpu)); break;                                      // LD DE,nn
    case 0x12: zcpu_store_a(cpu, zcpu_de(cpu), cpu.e); break;                                   // LD (DE),A
    case 0x13: zcpu_set_de(cpu, uint16_t(zcpu_de(cpu) + 1)); break;                             // INC DE
    case 0x14: cpu.d = zcpu_inc8(cpu, cpu.d); break;                                            // INC D
    case 0x15: cpu.d = zcpu_dec8(cpu, cpu.d); break;                                            // DEC D
    case 0x16: cpu.d = zcpu_fetch8(cpu); break;                                                 // LD D,n
    case 0x17: zcpu_rotate_a(cpu, uint8_t(cpu.a << 1 | cpu.flag_c), cpu.a >> 7); break;         // RLA
    case 0x18: zcpu_jr(cpu); break;                                                             // JR e
    case 0x19: zcpu_add16(cpu, zcpu_de(cpu)); break;                                            // ADD HL,DE
    case 0x1A: zcpu_load_a(cpu, zcpu_de(cpu)); break;                                           // LD A,(DE)
    case 0x1B: zcpu_set_de(cpu, uint16_t(zcpu_de(cpu) - 1)); break;                             // DEC DE
    case 0x1C: cpu.e = zcpu_inc8(cpu, cpu.e); break;                                            // INC E
    case 0x1D: cpu.e = zcpu_dec8(cpu, cpu.e); break;                                            // DEC E
    case 0x1E: cpu.e = zcpu_fetch8(cpu); break;                                                 // LD E,n
    case 0x1F: zcpu_rotate_a(cpu, uint8_t(cpu.a >> 1 | cpu.flag_c << 7), cpu.a & 1); break;     // RRA
    case 0x20: zcpu_jr_if(cpu, !cpu.flag_z); break;                                             // JR NZ,e
    case 0x21: zcpu_set_hl(cpu, zcpu_fetch16(cpu)); break;                                      // LD HL,nn
    case 0x22: zcpu_store_word(cpu, zcpu_hl(cpu)); break;                                       // LD (nn),HL
    case 0x23: zcpu_set_hl(cpu, uint16_t(zcpu_hl(cpu) + 1)); break;                             // INC HL
    case 0x24: cpu.h = zcpu_inc8(cpu, cpu.h); break;                                            // INC H
    case 0x25: cpu.h = zcpu_dec8(cpu, cpu.h); break;                                            // DEC H
    case 0x26: cpu.h = zcpu_fetch8(cpu); break;                                                 // LD H,n
    case 0x27: zcpu_daa(cpu); break;                                                            // DAA
    case 0x28: zcpu_jr_if(cpu, cpu.flag_z); break;                                              // JR Z,e
    case 0x29: zcpu_add16(cpu, zcpu_hl(cpu)); break;                                            // ADD HL,HL
    case 0x2A: zcpu_set_hl(cpu, zcpu_load_word(cpu)); break;                                    // LD HL,(nn)
    case 0x2B: zcpu_set_hl(cpu, uint16_t(zcpu_hl(cpu) - 1)); break;                             // DEC HL
    case 0x2C: cpu.l = zcpu_inc8(cpu, cpu.l); break;                                            // INC L
    case 0x2D: cpu.l = zcpu_dec8(cpu, cpu.l); break;                                            // DEC L
    case 0x2E: cpu.l = zcpu_fetch8(cpu); break;                                                 // LD L,n
    case 0x2F: zcpu_cpl(cpu); break;                                                            // CPL
    case 0x30: zcpu_jr_if(cpu, !cpu.flag_c); break;                                             // JR NC,e
    case 0x31: cpu.sp = zcpu_fetch16(cpu); break;                                               // LD SP,nn
    case 0x32: zcpu_store_a_nn(cpu); break;                                                     // LD (nn),A
    case 0x33: cpu.sp++; break;                                                                 // INC SP
    case 0x34: zcpu_modify_at<zcpu_inc8>(cpu, zcpu_hl(cpu)); break;                             // INC (HL)
    case 0x35: zcpu_modify_at<zcpu_dec8>(cpu, zcpu_hl(cpu)); break;                             // DEC (HL)
    case 0x36: zcpu_write8(cpu, zcpu_hl(cpu), zcpu_fetch8(cpu)); break;                         // LD (HL),n
    case 0x37: zcpu_scf(cpu); break;                                                            // SCF
    case 0x38: zcpu_jr_if(cpu, cpu.flag_c); break;                                              // JR C,e
    case 0x39: zcpu_add16(cpu, cpu.sp); break;                                                  // ADD HL,SP
    case 0x3A: zcpu_load_a(cpu, zcpu_fetch16(cpu)); break;                                      // LD A,(nn)
    case 0x3B: cpu.sp--; break;                                                                 // DEC SP
    case 0x3C: cpu.a = zcpu_inc8(cpu, cpu.a); break;                                            // INC A
    case 0x3D: cpu.a = zcpu_dec8(cpu, cpu.a); break;                                            // DEC A
    case 0x3E: cpu.a = zcpu_fetch8(cpu); break;                                                 // LD A,n
    case 0x3F: zcpu_ccf(cpu); break;                                                            // CCF
    case 0x40: break;                                                                           // LD B,B
    case 0x41: cpu.b = cpu.c; break;                                                            // LD B,C
    case 0x42: cpu.b = cpu.d; break;                                                            // LD B,D
    case 0x43: cpu.b = cpu.e; break;                                                            // LD B,E
    case 0x44: cpu.b = cpu.h; break;                                                            // LD B,H
    case 0x45: cpu.b = cpu.l; break;                                                            // LD B,L
    case 0x46: cpu.b = zcpu_read8(cpu, zcpu_hl(cpu)); break;                                    // LD B,(HL)
    case 0x47: cpu.b = cpu.a; break;                                                            // LD B,A
    case 0x48: cpu.c = cpu.b; break;                                                            // LD C,B
    case 0x49: break;                                                                           // LD C,C
    case 0x4A: cpu.c = cpu.d; break;                                                            // LD C,D
    case 0x4B: cpu.c = cpu.e; break;                                                            // LD C,E
    case 0x4C: cpu.c = cpu.h; break;                                                            // LD C,H
    case 0x4D: cpu.c = cpu.l; break;                                                            // LD C,L
    case 0x4E: cpu.c = zcpu_read8(cpu, zcpu_hl(cpu)); break;                                    // LD C,(HL)
    case 0x4F: cpu.c = cpu.a; break;                                                            // LD C,A
    case 0x50: cpu.d = cpu.b; break;                                                            // LD D,B
    case 0x51: cpu.d = cpu.c; break;                                                            // LD D,C
    case 0x52: break;                                                                           // LD D,D
    case 0x53: cpu.d = cpu.e; break;                                                            // LD D,E
    case 0x54: cpu.d = cpu.h; break;                                                            // LD D,H
    case 0x55: cpu.d = cpu.l; break;                                                            // LD D,L
    case 0x56: cpu.d = zcpu_read8(cpu, zcpu_hl(cpu)); break;                                    // LD D,(HL)
    case 0x57: cpu.d = cpu.a; break;                                                            // LD D,A
    case 0x58: cpu.e = cpu.b; break;                                                            // LD E,B
    case 0x59: cpu.e = cpu.c; break;                                                            // LD E,C
    case 0x5A: cpu.e = cpu.d; break;                                                            // LD E,D
    case 0x5B: break;                                                                           // LD E,E
    case 0x5C: cpu.e = cpu.h; break;                                                            // LD E,H
    case 0x5D: cpu.e = cpu.l; break;                                                            // LD E,L
    case 0x5E: cpu.e = zcpu_read8(cpu, zcpu_hl(cpu)); break;                                    // LD E,(HL)
    case 0x5F: cpu.e = cpu.a; break;                                                            // LD E,A
    case 0x60: cpu.h = cpu.b; break;                                                            // LD H,B
    case 0x61: cpu.h = cpu.c; break;                                                            // LD H,C
    case 0x62: cpu.h = cpu.d; break;                                                            // LD H,D
    case 0x63: cpu.h = cpu.e; break;                                                            // LD H,E
    case 0x64: break;                                                                           // LD H,H
    case 0x65: cpu.h = cpu.l; break;                                                            // LD H,L
    case 0x66: cpu.h = zcpu_read8(cpu, zcpu_hl(cpu)); break;                                    // LD H,(HL)
    case 0x67: cpu.h = cpu.a; break;                                                            // LD H,A
    case 0x68: cpu.l = cpu.b; break;                                                            // LD L,B
    case 0x69: cpu.l = cpu.c; break;                                                            // LD L,C
    case 0x6A: cpu.l = cpu.d; break;                                                            // LD L,D
    case 0x6B: cpu.l = cpu.e; break;                                                            // LD L,E
    case 0x6C: cpu.l = cpu.h; break;                                                            // LD L,H
    case 0x6D: break;                                                                           // LD L,L
    case 0x6E: cpu.l = zcpu_read8(cpu, zcpu_hl(cpu)); break;                                    // LD L,(HL)
    case 0x6F: cpu.l = cpu.a; break;                                                            // LD L,A
    case 0x70: zcpu_write8(cpu, zcpu_hl(cpu), cpu.b); break;                                    // LD (HL),B
    case 0x71: zcpu_write8(cpu, zcpu_hl(cpu), cpu.c); break;                                    // LD (HL),C
    case 0x72: zcpu_write8(cpu, zcpu_hl(cpu), cpu.d); break;                                    // LD (HL),D
    case 0x73: zcpu_write8(cpu, zcpu_hl(cpu), cpu.e); break;                                    // LD (HL),E
    case 0x74: zcpu_write8(cpu, zcpu_hl(cpu), cpu.h); break;                                    // LD (HL),H
    case 0x75: zcpu_write8(cpu, zcpu_hl(cpu), cpu.l); break;                                    // LD (HL),L
    case 0x76: cpu.halted = 1; break;                                                           // HALT
    case 0x77: zcpu_write8(cpu, zcpu_hl(cpu), cpu.a); break;                                    // LD (HL),A
    case 0x78: cpu.a = cpu.b; break;                                                            // LD A,B
    case 0x79: cpu.a = cpu.c; break;                                                            // LD A,C
    case 0x7A: cpu.a = cpu.d; break;                                                            // LD A,D
    case 0x7B: cpu.a = cpu.e; break;                                                            // LD A,E
    case 0x7C: cpu.a = cpu.h; break;                                                            // LD A,H
    case 0x7D: cpu.a = cpu.l; break;                                                            // LD A,L
    case 0x7E: cpu.a = zcpu_read8(cpu, zcpu_hl(cpu)); break;                                    // LD A,(HL)
    case 0x7F: break;                                                                           // LD A,A
    case 0x80: cpu.a = zcpu_add8(cpu, cpu.a, cpu.b, 0); break;                                  // ADD A,B
    case 0x81: cpu.a = zcpu_add8(cpu, cpu.a, cpu.c, 0); break;                                  // ADD A,C
    case 0x82: cpu.a = zcpu_add8(cpu, cpu.a, cpu.d, 0); break;                                  // ADD A,D
    case 0x83: cpu.a = zcpu_add8(cpu, cpu.a, cpu.e, 0); break;                                  // ADD A,E
    case 0x84: cpu.a = zcpu_add8(cpu, cpu.a, cpu.h, 0); break;                                  // ADD A,H
    case 0x85: cpu.a = zcpu_add8(cpu, cpu.a, cpu.l, 0); break;                                  // ADD A,L
    case 0x86: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_read8(cpu, zcpu_hl(cpu)), 0); break;          // ADD A,(HL)
    case 0x87: cpu.a = zcpu_add8(cpu, cpu.a, cpu.a, 0); break;                                  // ADD A,A
    case 0x88: cpu.a = zcpu_add8(cpu, cpu.a, cpu.b, cpu.flag_c); break;                         // ADC A,B
    case 0x89: cpu.a = zcpu_add8(cpu, cpu.a, cpu.c, cpu.flag_c); break;                         // ADC A,C
    case 0x8A: cpu.a = zcpu_add8(cpu, cpu.a, cpu.d, cpu.flag_c); break;                         // ADC A,D
    case 0x8B: cpu.a = zcpu_add8(cpu, cpu.a, cpu.e, cpu.flag_c); break;                         // ADC A,E
    case 0x8C: cpu.a = zcpu_add8(cpu, cpu.a, cpu.h, cpu.flag_c); break;                         // ADC A,H
    case 0x8D: cpu.a = zcpu_add8(cpu, cpu.a, cpu.l, cpu.flag_c); break;                         // ADC A,L
    case 0x8E: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_read8(cpu, zcpu_hl(cpu)), cpu.flag_c); break; // ADC A,(HL)
    case 0x8F: cpu.a = zcpu_add8(cpu, cpu.a, cpu.a, cpu.flag_c); break;                         // ADC A,A
    case 0x90: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.b, 0); break;                                  // SUB B
    case 0x91: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.c, 0); break;                                  // SUB C
    case 0x92: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.d, 0); break;                                  // SUB D
    case 0x93: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.e, 0); break;                                  // SUB E
    case 0x94: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.h, 0); break;                                  // SUB H
    case 0x95: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.l, 0); break;                                  // SUB L
    case 0x96: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_read8(cpu, zcpu_hl(cpu)), 0); break;          // SUB (HL)
    case 0x97: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.a, 0); break;                                  // SUB A
    case 0x98: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.b, cpu.flag_c); break;                         // SBC A,B
    case 0x99: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.c, cpu.flag_c); break;                         // SBC A,C
    case 0x9A: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.d, cpu.flag_c); break;                         // SBC A,D
    case 0x9B: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.e, cpu.flag_c); break;                         // SBC A,E
    case 0x9C: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.h, cpu.flag_c); break;                         // SBC A,H
    case 0x9D: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.l, cpu.flag_c); break;                         // SBC A,L
    case 0x9E: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_read8(cpu, zcpu_hl(cpu)), cpu.flag_c); break; // SBC A,(HL)
    case 0x9F: cpu.a = zcpu_sub8(cpu, cpu.a, cpu.a, cpu.flag_c); break;                         // SBC A,A
    case 0xA0: zcpu_and8(cpu, cpu.b); break;                                                    // AND B
    case 0xA1: zcpu_and8(cpu, cpu.c); break;                                                    // AND C
    case 0xA2: zcpu_and8(cpu, cpu.d); break;                                                    // AND D
    case 0xA3: zcpu_and8(cpu, cpu.e); break;                                                    // AND E
    case 0xA4: zcpu_and8(cpu, cpu.h); break;                                                    // AND H
    case 0xA5: zcpu_and8(cpu, cpu.l); break;                                                    // AND L
    case 0xA6: zcpu_and8(cpu, zcpu_read8(cpu, zcpu_hl(cpu))); break;                            // AND (HL)
    case 0xA7: zcpu_and8(cpu, cpu.a); break;                                                    // AND A
    case 0xA8: zcpu_xor8(cpu, cpu.b); break;                                                    // XOR B
    case 0xA9: zcpu_xor8(cpu, cpu.c); break;                                                    // XOR C
    case 0xAA: zcpu_xor8(cpu, cpu.d); break;                                                    // XOR D
    case 0xAB: zcpu_xor8(cpu, cpu.e); break;                                                    // XOR E
    case 0xAC: zcpu_xor8(cpu, cpu.h); break;                                                    // XOR H
    case 0xAD: zcpu_xor8(cpu, cpu.l); break;                                                    // XOR L
    case 0xAE: zcpu_xor8(cpu, zcpu_read8(cpu, zcpu_hl(cpu))); break;                            // XOR (HL)
    case 0xAF: zcpu_xor8(cpu, cpu.a); break;                                                    // XOR A
    case 0xB0: zcpu_or8(cpu, cpu.b); break;                                                     // OR B
    case 0xB1: zcpu_or8(cpu, cpu.c); break;                                                     // OR C
    case 0xB2: zcpu_or8(cpu, cpu.d); break;                                                     // OR D
    case 0xB3: zcpu_or8(cpu, cpu.e); break;                                                     // OR E
    case 0xB4: zcpu_or8(cpu, cpu.h); break;                                                     // OR H
    case 0xB5: zcpu_or8(cpu, cpu.l); break;                                                     // OR L
    case 0xB6: zcpu_or8(cpu, zcpu_read8(cpu, zcpu_hl(cpu))); break;                             // OR (HL)
    case 0xB7: zcpu_or8(cpu, cpu.a); break;                                                     // OR A
    case 0xB8: zcpu_cp8(cpu, cpu.b); break;                                                     // CP B
    case 0xB9: zcpu_cp8(cpu, cpu.c); break;                                                     // CP C
    case 0xBA: zcpu_cp8(cpu, cpu.d); break;                                                     // CP D
    case 0xBB: zcpu_cp8(cpu, cpu.e); break;                                                     // CP E
    case 0xBC: zcpu_cp8(cpu, cpu.h); break;                                                     // CP H
    case 0xBD: zcpu_cp8(cpu, cpu.l); break;                                                     // CP L
    case 0xBE: zcpu_cp8(cpu, zcpu_read8(cpu, zcpu_hl(cpu))); break;                             // CP (HL)
    case 0xBF: zcpu_cp8(cpu, cpu.a); break;                                                     // CP A
    case 0xC0: zcpu_ret_if(cpu, !cpu.flag_z); break;                                            // RET NZ
    case 0xC1: zcpu_set_bc(cpu, zcpu_pop16(cpu)); break;                                        // POP BC
    case 0xC2: zcpu_jp_if(cpu, !cpu.flag_z); break;                                             // JP NZ,nn
    case 0xC3: zcpu_jp_if(cpu, true); break;                                                    // JP nn
    case 0xC4: zcpu_call_if(cpu, !cpu.flag_z); break;                                           // CALL NZ,nn
    case 0xC5: zcpu_push16(cpu, zcpu_bc(cpu)); break;                                           // PUSH BC
    case 0xC6: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_fetch8(cpu), 0); break;                       // ADD A,n
    case 0xC7: zcpu_call_to(cpu, 0x00); break;                                                  // RST 00h
    case 0xC8: zcpu_ret_if(cpu, cpu.flag_z); break;                                             // RET Z
    case 0xC9: zcpu_ret(cpu); break;                                                            // RET
    case 0xCA: zcpu_jp_if(cpu, cpu.flag_z); break;                                              // JP Z,nn
    case 0xCB: zcpu_exec_cb(cpu, zcpu_fetch8(cpu)); break;                                      // CB prefix
    case 0xCC: zcpu_call_if(cpu, cpu.flag_z); break;                                            // CALL Z,nn
    case 0xCD: zcpu_call_to(cpu, zcpu_fetch16(cpu)); break;                                     // CALL nn
    case 0xCE: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_fetch8(cpu), cpu.flag_c); break;              // ADC A,n
    case 0xCF: zcpu_call_to(cpu, 0x08); break;                                                  // RST 08h
    case 0xD0: zcpu_ret_if(cpu, !cpu.flag_c); break;                                            // RET NC
    case 0xD1: zcpu_set_de(cpu, zcpu_pop16(cpu)); break;                                        // POP DE
    case 0xD2: zcpu_jp_if(cpu, !cpu.flag_c); break;                                             // JP NC,nn
    case 0xD3: zcpu_out_n(cpu); break;                                                          // OUT (n),A
    case 0xD4: zcpu_call_if(cpu, !cpu.flag_c); break;                                           // CALL NC,nn
    case 0xD5: zcpu_push16(cpu, zcpu_de(cpu)); break;                                           // PUSH DE
    case 0xD6: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_fetch8(cpu), 0); break;                       // SUB n
    case 0xD7: zcpu_call_to(cpu, 0x10); break;                                                  // RST 10h
    case 0xD8: zcpu_ret_if(cpu, cpu.flag_c); break;                                             // RET C
    case 0xD9: zcpu_exx(cpu); break;                                                            // EXX
    case 0xDA: zcpu_jp_if(cpu, cpu.flag_c); break;                                              // JP C,nn
    case 0xDB: zcpu_in_n(cpu); break;                                                           // IN A,(n)
    case 0xDC: zcpu_call_if(cpu, cpu.flag_c); break;                                            // CALL C,nn
    case 0xDD: zcpu_exec_prefixed(cpu, 0xDD); break;                                            // DD prefix
    case 0xDE: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_fetch8(cpu), cpu.flag_c); break;              // SBC A,n
    case 0xDF: zcpu_call_to(cpu, 0x18); break;                                                  // RST 18h
    case 0xE0: zcpu_ret_if(cpu, !cpu.flag_pv); break;                                           // RET PO
    case 0xE1: zcpu_set_hl(cpu, zcpu_pop16(cpu)); break;                                        // POP HL
    case 0xE2: zcpu_jp_if(cpu, !cpu.flag_pv); break;                                            // JP PO,nn
    case 0xE3: zcpu_set_hl(cpu, zcpu_ex_sp(cpu, zcpu_hl(cpu))); break;                          // EX (SP),HL
    case 0xE4: zcpu_call_if(cpu, !cpu.flag_pv); break;                                          // CALL PO,nn
    case 0xE5: zcpu_push16(cpu, zcpu_hl(cpu)); break;                                           // PUSH HL
    case 0xE6: zcpu_and8(cpu, zcpu_fetch8(cpu)); break;                                         // AND n
    case 0xE7: zcpu_call_to(cpu, 0x20); break;                                                  // RST 20h
    case 0xE8: zcpu_ret_if(cpu, cpu.flag_pv); break;                                            // RET PE
    case 0xE9: cpu.pc = zcpu_hl(cpu); break;                                                    // JP (HL)
    case 0xEA: zcpu_jp_if(cpu, cpu.flag_pv); break;                                             // JP PE,nn
    case 0xEB: std::swap(cpu.d, cpu.h), std::swap(cpu.e, cpu.l); break;                         // EX DE,HL
    case 0xEC: zcpu_call_if(cpu, cpu.flag_pv); break;                                           // CALL PE,nn
    case 0xED: zcpu_exec_ed(cpu, zcpu_fetch8(cpu)); break;                                      // ED prefix
    case 0xEE: zcpu_xor8(cpu, zcpu_fetch8(cpu)); break;                                         // XOR n
    case 0xEF: zcpu_call_to(cpu, 0x28); break;                                                  // RST 28h
    case 0xF0: zcpu_ret_if(cpu, !cpu.flag_s); break;                                            // RET P
    case 0xF1: zcpu_pop_af(cpu); break;                                                         // POP AF
    case 0xF2: zcpu_jp_if(cpu, !cpu.flag_s); break;                                             // JP P,nn
    case 0xF3: cpu.iff1 = cpu.iff2 = 0; break;                                                  // DI
    case 0xF4: zcpu_call_if(cpu, !cpu.flag_s); break;                                           // CALL P,nn
    case 0xF5: zcpu_push16(cpu, uint16_t(cpu.a << 8 | zcpu_compose_f(cpu))); break;             // PUSH AF
    case 0xF6: zcpu_or8(cpu, zcpu_fetch8(cpu)); break;                                          // OR n
    case 0xF7: zcpu_call_to(cpu, 0x30); break;                                                  // RST 30h
    case 0xF8: zcpu_ret_if(cpu, cpu.flag_s); break;                                             // RET M
    case 0xF9: cpu.sp = zcpu_hl(cpu); break;                                                    // LD SP,HL
    case 0xFA: zcpu_jp_if(cpu, cpu.flag_s); break;                                              // JP M,nn
    case 0xFB: cpu.ei_delay = 1; break;                                                         // EI
    case 0xFC: zcpu_call_if(cpu, cpu.flag_s); break;                                            // CALL M,nn
    case 0xFD: zcpu_exec_prefixed(cpu, 0xFD); break;                                            // FD prefix
    case 0xFE: zcpu_cp8(cpu, zcpu_fetch8(cpu)); break;                                          // CP n
    case 0xFF: zcpu_call_to(cpu, 0x38); break;                                                  // RST 38h
    }
}

// A rotate, shift, RES or SET on (HL): read once, write back once.
template <uint8_t (*operation)(zcpu_state&, uint8_t)> static void zcpu_cb_memory(zcpu_state& cpu) {
    zcpu_modify_at<operation>(cpu, zcpu_hl(cpu));
    cpu.cycles += 7;
}

template <unsigned n> static uint8_t zcpu_res(zcpu_state&, uint8_t x) { return uint8_t(x & ~(1u << n)); }
template <unsigned n> static uint8_t zcpu_set(zcpu_state&, uint8_t x) { return uint8_t(x | 1u << n); }

// BIT n,(HL) reads once, writes nothing and takes Y and X from wz.
static void zcpu_bit_memory(zcpu_state& cpu, unsigned n) {
    zcpu_bit(cpu, n, zcpu_read8(cpu, zcpu_hl(cpu)), uint8_t(cpu.wz >> 8));
    cpu.cycles += 4;
}

void zcpu_exec_cb(zcpu_state& cpu, uint8_t opcode) {
    cpu.cycles += 8;
    zcpu_step_r(cpu);
    switch (opcode) {
    case 0x00: cpu.b = zcpu_rlc(cpu, cpu.b); break;     // RLC B
    case 0x01: cpu.c = zcpu_rlc(cpu, cpu.c); break;     // RLC C
    case 0x02: cpu.d = zcpu_rlc(cpu, cpu.d); break;     // RLC D
    case 0x03: cpu.e = zcpu_rlc(cpu, cpu.e); break;     // RLC E
    case 0x04: cpu.h = zcpu_rlc(cpu, cpu.h); break;     // RLC H
    case 0x05: cpu.l = zcpu_rlc(cpu, cpu.l); break;     // RLC L
    case 0x06: zcpu_cb_memory<zcpu_rlc>(cpu); break;    // RLC (HL)
    case 0x07: cpu.a = zcpu_rlc(cpu, cpu.a); break;     // RLC A
    case 0x08: cpu.b = zcpu_rrc(cpu, cpu.b); break;     // RRC B
    case 0x09: cpu.c = zcpu_rrc(cpu, cpu.c); break;     // RRC C
    case 0x0A: cpu.d = zcpu_rrc(cpu, cpu.d); break;     // RRC D
    case 0x0B: cpu.e = zcpu_rrc(cpu, cpu.e); break;     // RRC E
    case 0x0C: cpu.h = zcpu_rrc(cpu, cpu.h); break;     // RRC H
    case 0x0D: cpu.l = zcpu_rrc(cpu, cpu.l); break;     // RRC L
    case 0x0E: zcpu_cb_memory<zcpu_rrc>(cpu); break;    // RRC (HL)
    case 0x0F: cpu.a = zcpu_rrc(cpu, cpu.a); break;     // RRC A
    case 0x10: cpu.b = zcpu_rl(cpu, cpu.b); break;      // RL B
    case 0x11: cpu.c = zcpu_rl(cpu, cpu.c); break;      // RL C
    case 0x12: cpu.d = zcpu_rl(cpu, cpu.d); break;      // RL D
    case 0x13: cpu.e = zcpu_rl(cpu, cpu.e); break;      // RL E
    case 0x14: cpu.h = zcpu_rl(cpu, cpu.h); break;      // RL H
    case 0x15: cpu.l = zcpu_rl(cpu, cpu.l); break;      // RL L
    case 0x16: zcpu_cb_memory<zcpu_rl>(cpu); break;     // RL (HL)
    case 0x17: cpu.a = zcpu_rl(cpu, cpu.a); break;      // RL A
    case 0x18: cpu.b = zcpu_rr(cpu, cpu.b); break;      // RR B
    case 0x19: cpu.c = zcpu_rr(cpu, cpu.c); break;      // RR C
    case 0x1A: cpu.d = zcpu_rr(cpu, cpu.d); break;      // RR D
    case 0x1B: cpu.e = zcpu_rr(cpu, cpu.e); break;      // RR E
    case 0x1C: cpu.h = zcpu_rr(cpu, cpu.h); break;      // RR H
    case 0x1D: cpu.l = zcpu_rr(cpu, cpu.l); break;      // RR L
    case 0x1E: zcpu_cb_memory<zcpu_rr>(cpu); break;     // RR (HL)
    case 0x1F: cpu.a = zcpu_rr(cpu, cpu.a); break;      // RR A
    case 0x20: cpu.b = zcpu_sla(cpu, cpu.b); break;     // SLA B
    case 0x21: cpu.c = zcpu_sla(cpu, cpu.c); break;     // SLA C
    case 0x22: cpu.d = zcpu_sla(cpu, cpu.d); break;     // SLA D
    case 0x23: cpu.e = zcpu_sla(cpu, cpu.e); break;     // SLA E
    case 0x24: cpu.h = zcpu_sla(cpu, cpu.h); break;     // SLA H
    case 0x25: cpu.l = zcpu_sla(cpu, cpu.l); break;     // SLA L
    case 0x26: zcpu_cb_memory<zcpu_sla>(cpu); break;    // SLA (HL)
    case 0x27: cpu.a = zcpu_sla(cpu, cpu.a); break;     // SLA A
    case 0x28: cpu.b = zcpu_sra(cpu, cpu.b); break;     // SRA B
    case 0x29: cpu.c = zcpu_sra(cpu, cpu.c); break;     // SRA C
    case 0x2A: cpu.d = zcpu_sra(cpu, cpu.d); break;     // SRA D
    case 0x2B: cpu.e = zcpu_sra(cpu, cpu.e); break;     // SRA E
    case 0x2C: cpu.h = zcpu_sra(cpu, cpu.h); break;     // SRA H
    case 0x2D: cpu.l = zcpu_sra(cpu, cpu.l); break;     // SRA L
    case 0x2E: zcpu_cb_memory<zcpu_sra>(cpu); break;    // SRA (HL)
    case 0x2F: cpu.a = zcpu_sra(cpu, cpu.a); break;     // SRA A
    case 0x30: cpu.b = zcpu_sll(cpu, cpu.b); break;     // SLL B
    case 0x31: cpu.c = zcpu_sll(cpu, cpu.c); break;     // SLL C
    case 0x32: cpu.d = zcpu_sll(cpu, cpu.d); break;     // SLL D
    case 0x33: cpu.e = zcpu_sll(cpu, cpu.e); break;     // SLL E
    case 0x34: cpu.h = zcpu_sll(cpu, cpu.h); break;     // SLL H
    case 0x35: cpu.l = zcpu_sll(cpu, cpu.l); break;     // SLL L
    case 0x36: zcpu_cb_memory<zcpu_sll>(cpu); break;    // SLL (HL)
    case 0x37: cpu.a = zcpu_sll(cpu, cpu.a); break;     // SLL A
    case 0x38: cpu.b = zcpu_srl(cpu, cpu.b); break;     // SRL B
    case 0x39: cpu.c = zcpu_srl(cpu, cpu.c); break;     // SRL C
    case 0x3A: cpu.d = zcpu_srl(cpu, cpu.d); break;     // SRL D
    case 0x3B: cpu.e = zcpu_srl(cpu, cpu.e); break;     // SRL E
    case 0x3C: cpu.h = zcpu_srl(cpu, cpu.h); break;     // SRL H
    case 0x3D: cpu.l = zcpu_srl(cpu, cpu.l); break;     // SRL L
    case 0x3E: zcpu_cb_memory<zcpu_srl>(cpu); break;    // SRL (HL)
    case 0x3F: cpu.a = zcpu_srl(cpu, cpu.a); break;     // SRL A
    case 0x40: zcpu_bit(cpu, 0, cpu.b, cpu.b); break;   // BIT 0,B
    case 0x41: zcpu_bit(cpu, 0, cpu.c, cpu.c); break;   // BIT 0,C
    case 0x42: zcpu_bit(cpu, 0, cpu.d, cpu.d); break;   // BIT 0,D
    case 0x43: zcpu_bit(cpu, 0, cpu.e, cpu.e); break;   // BIT 0,E
    case 0x44: zcpu_bit(cpu, 0, cpu.h, cpu.h); break;   // BIT 0,H
    case 0x45: zcpu_bit(cpu, 0, cpu.l, cpu.l); break;   // BIT 0,L
    case 0x46: zcpu_bit_memory(cpu, 0); break;          // BIT 0,(HL)
    case 0x47: zcpu_bit(cpu, 0, cpu.a, cpu.a); break;   // BIT 0,A
    case 0x48: zcpu_bit(cpu, 1, cpu.b, cpu.b); break;   // BIT 1,B
    case 0x49: zcpu_bit(cpu, 1, cpu.c, cpu.c); break;   // BIT 1,C
    case 0x4A: zcpu_bit(cpu, 1, cpu.d, cpu.d); break;   // BIT 1,D
    case 0x4B: zcpu_bit(cpu, 1, cpu.e, cpu.e); break;   // BIT 1,E
    case 0x4C: zcpu_bit(cpu, 1, cpu.h, cpu.h); break;   // BIT 1,H
    case 0x4D: zcpu_bit(cpu, 1, cpu.l, cpu.l); break;   // BIT 1,L
    case 0x4E: zcpu_bit_memory(cpu, 1); break;          // BIT 1,(HL)
    case 0x4F: zcpu_bit(cpu, 1, cpu.a, cpu.a); break;   // BIT 1,A
    case 0x50: zcpu_bit(cpu, 2, cpu.b, cpu.b); break;   // BIT 2,B
    case 0x51: zcpu_bit(cpu, 2, cpu.c, cpu.c); break;   // BIT 2,C
    case 0x52: zcpu_bit(cpu, 2, cpu.d, cpu.d); break;   // BIT 2,D
    case 0x53: zcpu_bit(cpu, 2, cpu.e, cpu.e); break;   // BIT 2,E
    case 0x54: zcpu_bit(cpu, 2, cpu.h, cpu.h); break;   // BIT 2,H
    case 0x55: zcpu_bit(cpu, 2, cpu.l, cpu.l); break;   // BIT 2,L
    case 0x56: zcpu_bit_memory(cpu, 2); break;          // BIT 2,(HL)
    case 0x57: zcpu_bit(cpu, 2, cpu.a, cpu.a); break;   // BIT 2,A
    case 0x58: zcpu_bit(cpu, 3, cpu.b, cpu.b); break;   // BIT 3,B
    case 0x59: zcpu_bit(cpu, 3, cpu.c, cpu.c); break;   // BIT 3,C
    case 0x5A: zcpu_bit(cpu, 3, cpu.d, cpu.d); break;   // BIT 3,D
    case 0x5B: zcpu_bit(cpu, 3, cpu.e, cpu.e); break;   // BIT 3,E
    case 0x5C: zcpu_bit(cpu, 3, cpu.h, cpu.h); break;   // BIT 3,H
    case 0x5D: zcpu_bit(cpu, 3, cpu.l, cpu.l); break;   // BIT 3,L
    case 0x5E: zcpu_bit_memory(cpu, 3); break;          // BIT 3,(HL)
    case 0x5F: zcpu_bit(cpu, 3, cpu.a, cpu.a); break;   // BIT 3,A
    case 0x60: zcpu_bit(cpu, 4, cpu.b, cpu.b); break;   // BIT 4,B
    case 0x61: zcpu_bit(cpu, 4, cpu.c, cpu.c); break;   // BIT 4,C
    case 0x62: zcpu_bit(cpu, 4, cpu.d, cpu.d); break;   // BIT 4,D
    case 0x63: zcpu_bit(cpu, 4, cpu.e, cpu.e); break;   // BIT 4,E
    case 0x64: zcpu_bit(cpu, 4, cpu.h, cpu.h); break;   // BIT 4,H
    case 0x65: zcpu_bit(cpu, 4, cpu.l, cpu.l); break;   // BIT 4,L
    case 0x66: zcpu_bit_memory(cpu, 4); break;          // BIT 4,(HL)
    case 0x67: zcpu_bit(cpu, 4, cpu.a, cpu.a); break;   // BIT 4,A
    case 0x68: zcpu_bit(cpu, 5, cpu.b, cpu.b); break;   // BIT 5,B
    case 0x69: zcpu_bit(cpu, 5, cpu.c, cpu.c); break;   // BIT 5,C
    case 0x6A: zcpu_bit(cpu, 5, cpu.d, cpu.d); break;   // BIT 5,D
    case 0x6B: zcpu_bit(cpu, 5, cpu.e, cpu.e); break;   // BIT 5,E
    case 0x6C: zcpu_bit(cpu, 5, cpu.h, cpu.h); break;   // BIT 5,H
    case 0x6D: zcpu_bit(cpu, 5, cpu.l, cpu.l); break;   // BIT 5,L
    case 0x6E: zcpu_bit_memory(cpu, 5); break;          // BIT 5,(HL)
    case 0x6F: zcpu_bit(cpu, 5, cpu.a, cpu.a); break;   // BIT 5,A
    case 0x70: zcpu_bit(cpu, 6, cpu.b, cpu.b); break;   // BIT 6,B
    case 0x71: zcpu_bit(cpu, 6, cpu.c, cpu.c); break;   // BIT 6,C
    case 0x72: zcpu_bit(cpu, 6, cpu.d, cpu.d); break;   // BIT 6,D
    case 0x73: zcpu_bit(cpu, 6, cpu.e, cpu.e); break;   // BIT 6,E
    case 0x74: zcpu_bit(cpu, 6, cpu.h, cpu.h); break;   // BIT 6,H
    case 0x75: zcpu_bit(cpu, 6, cpu.l, cpu.l); break;   // BIT 6,L
    case 0x76: zcpu_bit_memory(cpu, 6); break;          // BIT 6,(HL)
    case 0x77: zcpu_bit(cpu, 6, cpu.a, cpu.a); break;   // BIT 6,A
    case 0x78: zcpu_bit(cpu, 7, cpu.b, cpu.b); break;   // BIT 7,B
    case 0x79: zcpu_bit(cpu, 7, cpu.c, cpu.c); break;   // BIT 7,C
    case 0x7A: zcpu_bit(cpu, 7, cpu.d, cpu.d); break;   // BIT 7,D
    case 0x7B: zcpu_bit(cpu, 7, cpu.e, cpu.e); break;   // BIT 7,E
    case 0x7C: zcpu_bit(cpu, 7, cpu.h, cpu.h); break;   // BIT 7,H
    case 0x7D: zcpu_bit(cpu, 7, cpu.l, cpu.l); break;   // BIT 7,L
    case 0x7E: zcpu_bit_memory(cpu, 7); break;          // BIT 7,(HL)
    case 0x7F: zcpu_bit(cpu, 7, cpu.a, cpu.a); break;   // BIT 7,A
    case 0x80: cpu.b &= ~0x01; break;                   // RES 0,B
    case 0x81: cpu.c &= ~0x01; break;                   // RES 0,C
    case 0x82: cpu.d &= ~0x01; break;                   // RES 0,D
    case 0x83: cpu.e &= ~0x01; break;                   // RES 0,E
    case 0x84: cpu.h &= ~0x01; break;                   // RES 0,H
    case 0x85: cpu.l &= ~0x01; break;                   // RES 0,L
    case 0x86: zcpu_cb_memory<zcpu_res<0>>(cpu); break; // RES 0,(HL)
    case 0x87: cpu.a &= ~0x01; break;                   // RES 0,A
    case 0x88: cpu.b &= ~0x02; break;                   // RES 1,B
    case 0x89: cpu.c &= ~0x02; break;                   // RES 1,C
    case 0x8A: cpu.d &= ~0x02; break;                   // RES 1,D
    case 0x8B: cpu.e &= ~0x02; break;                   // RES 1,E
    case 0x8C: cpu.h &= ~0x02; break;                   // RES 1,H
    case 0x8D: cpu.l &= ~0x02; break;                   // RES 1,L
    case 0x8E: zcpu_cb_memory<zcpu_res<1>>(cpu); break; // RES 1,(HL)
    case 0x8F: cpu.a &= ~0x02; break;                   // RES 1,A
    case 0x90: cpu.b &= ~0x04; break;                   // RES 2,B
    case 0x91: cpu.c &= ~0x04; break;                   // RES 2,C
    case 0x92: cpu.d &= ~0x04; break;                   // RES 2,D
    case 0x93: cpu.e &= ~0x04; break;                   // RES 2,E
    case 0x94: cpu.h &= ~0x04; break;                   // RES 2,H
    case 0x95: cpu.l &= ~0x04; break;                   // RES 2,L
    case 0x96: zcpu_cb_memory<zcpu_res<2>>(cpu); break; // RES 2,(HL)
    case 0x97: cpu.a &= ~0x04; break;                   // RES 2,A
    case 0x98: cpu.b &= ~0x08; break;                   // RES 3,B
    case 0x99: cpu.c &= ~0x08; break;                   // RES 3,C
    case 0x9A: cpu.d &= ~0x08; break;                   // RES 3,D
    case 0x9B: cpu.e &= ~0x08; break;                   // RES 3,E
    case 0x9C: cpu.h &= ~0x08; break;                   // RES 3,H
    case 0x9D: cpu.l &= ~0x08; break;                   // RES 3,L
    case 0x9E: zcpu_cb_memory<zcpu_res<3>>(cpu); break; // RES 3,(HL)
    case 0x9F: cpu.a &= ~0x08; break;                   // RES 3,A
    case 0xA0: cpu.b &= ~0x10; break;                   // RES 4,B
    case 0xA1: cpu.c &= ~0x10; break;                   // RES 4,C
    case 0xA2: cpu.d &= ~0x10; break;                   // RES 4,D
    case 0xA3: cpu.e &= ~0x10; break;                   // RES 4,E
    case 0xA4: cpu.h &= ~0x10; break;                   // RES 4,H
    case 0xA5: cpu.l &= ~0x10; break;                   // RES 4,L
    case 0xA6: zcpu_cb_memory<zcpu_res<4>>(cpu); break; // RES 4,(HL)
    case 0xA7: cpu.a &= ~0x10; break;                   // RES 4,A
    case 0xA8: cpu.b &= ~0x20; break;                   // RES 5,B
    case 0xA9: cpu.c &= ~0x20; break;                   // RES 5,C
    case 0xAA: cpu.d &= ~0x20; break;                   // RES 5,D
    case 0xAB: cpu.e &= ~0x20; break;                   // RES 5,E
    case 0xAC: cpu.h &= ~0x20; break;                   // RES 5,H
    case 0xAD: cpu.l &= ~0x20; break;                   // RES 5,L
    case 0xAE: zcpu_cb_memory<zcpu_res<5>>(cpu); break; // RES 5,(HL)
    case 0xAF: cpu.a &= ~0x20; break;                   // RES 5,A
    case 0xB0: cpu.b &= ~0x40; break;                   // RES 6,B
    case 0xB1: cpu.c &= ~0x40; break;                   // RES 6,C
    case 0xB2: cpu.d &= ~0x40; break;                   // RES 6,D
    case 0xB3: cpu.e &= ~0x40; break;                   // RES 6,E
    case 0xB4: cpu.h &= ~0x40; break;                   // RES 6,H
    case 0xB5: cpu.l &= ~0x40; break;                   // RES 6,L
    case 0xB6: zcpu_cb_memory<zcpu_res<6>>(cpu); break; // RES 6,(HL)
    case 0xB7: cpu.a &= ~0x40; break;                   // RES 6,A
    case 0xB8: cpu.b &= ~0x80; break;                   // RES 7,B
    case 0xB9: cpu.c &= ~0x80; break;                   // RES 7,C
    case 0xBA: cpu.d &= ~0x80; break;                   // RES 7,D
    case 0xBB: cpu.e &= ~0x80; break;                   // RES 7,E
    case 0xBC: cpu.h &= ~0x80; break;                   // RES 7,H
    case 0xBD: cpu.l &= ~0x80; break;                   // RES 7,L
    case 0xBE: zcpu_cb_memory<zcpu_res<7>>(cpu); break; // RES 7,(HL)
    case 0xBF: cpu.a &= ~0x80; break;                   // RES 7,A
    case 0xC0: cpu.b |= 0x01; break;                    // SET 0,B
    case 0xC1: cpu.c |= 0x01; break;                    // SET 0,C
    case 0xC2: cpu.d |= 0x01; break;                    // SET 0,D
    case 0xC3: cpu.e |= 0x01; break;                    // SET 0,E
    case 0xC4: cpu.h |= 0x01; break;                    // SET 0,H
    case 0xC5: cpu.l |= 0x01; break;                    // SET 0,L
    case 0xC6: zcpu_cb_memory<zcpu_set<0>>(cpu); break; // SET 0,(HL)
    case 0xC7: cpu.a |= 0x01; break;                    // SET 0,A
    case 0xC8: cpu.b |= 0x02; break;                    // SET 1,B
    case 0xC9: cpu.c |= 0x02; break;                    // SET 1,C
    case 0xCA: cpu.d |= 0x02; break;                    // SET 1,D
    case 0xCB: cpu.e |= 0x02; break;                    // SET 1,E
    case 0xCC: cpu.h |= 0x02; break;                    // SET 1,H
    case 0xCD: cpu.l |= 0x02; break;                    // SET 1,L
    case 0xCE: zcpu_cb_memory<zcpu_set<1>>(cpu); break; // SET 1,(HL)
    case 0xCF: cpu.a |= 0x02; break;                    // SET 1,A
    case 0xD0: cpu.b |= 0x04; break;                    // SET 2,B
    case 0xD1: cpu.c |= 0x04; break;                    // SET 2,C
    case 0xD2: cpu.d |= 0x04; break;                    // SET 2,D
    case 0xD3: cpu.e |= 0x04; break;                    // SET 2,E
    case 0xD4: cpu.h |= 0x04; break;                    // SET 2,H
    case 0xD5: cpu.l |= 0x04; break;                    // SET 2,L
    case 0xD6: zcpu_cb_memory<zcpu_set<2>>(cpu); break; // SET 2,(HL)
    case 0xD7: cpu.a |= 0x04; break;                    // SET 2,A
    case 0xD8: cpu.b |= 0x08; break;                    // SET 3,B
    case 0xD9: cpu.c |= 0x08; break;                    // SET 3,C
    case 0xDA: cpu.d |= 0x08; break;                    // SET 3,D
    case 0xDB: cpu.e |= 0x08; break;                    // SET 3,E
    case 0xDC: cpu.h |= 0x08; break;                    // SET 3,H
    case 0xDD: cpu.l |= 0x08; break;                    // SET 3,L
    case 0xDE: zcpu_cb_memory<zcpu_set<3>>(cpu); break; // SET 3,(HL)
    case 0xDF: cpu.a |= 0x08; break;                    // SET 3,A
    case 0xE0: cpu.b |= 0x10; break;                    // SET 4,B
    case 0xE1: cpu.c |= 0x10; break;                    // SET 4,C
    case 0xE2: cpu.d |= 0x10; break;                    // SET 4,D
    case 0xE3: cpu.e |= 0x10; break;                    // SET 4,E
    case 0xE4: cpu.h |= 0x10; break;                    // SET 4,H
    case 0xE5: cpu.l |= 0x10; break;                    // SET 4,L
    case 0xE6: zcpu_cb_memory<zcpu_set<4>>(cpu); break; // SET 4,(HL)
    case 0xE7: cpu.a |= 0x10; break;                    // SET 4,A
    case 0xE8: cpu.b |= 0x20; break;                    // SET 5,B
    case 0xE9: cpu.c |= 0x20; break;                    // SET 5,C
    case 0xEA: cpu.d |= 0x20; break;                    // SET 5,D
    case 0xEB: cpu.e |= 0x20; break;                    // SET 5,E
    case 0xEC: cpu.h |= 0x20; break;                    // SET 5,H
    case 0xED: cpu.l |= 0x20; break;                    // SET 5,L
    case 0xEE: zcpu_cb_memory<zcpu_set<5>>(cpu); break; // SET 5,(HL)
    case 0xEF: cpu.a |= 0x20; break;                    // SET 5,A
    case 0xF0: cpu.b |= 0x40; break;                    // SET 6,B
    case 0xF1: cpu.c |= 0x40; break;                    // SET 6,C
    case 0xF2: cpu.d |= 0x40; break;                    // SET 6,D
    case 0xF3: cpu.e |= 0x40; break;                    // SET 6,E
    case 0xF4: cpu.h |= 0x40; break;                    // SET 6,H
    case 0xF5: cpu.l |= 0x40; break;                    // SET 6,L
    case 0xF6: zcpu_cb_memory<zcpu_set<6>>(cpu); break; // SET 6,(HL)
    case 0xF7: cpu.a |= 0x40; break;                    // SET 6,A
    case 0xF8: cpu.b |= 0x80; break;                    // SET 7,B
    case 0xF9: cpu.c |= 0x80; break;                    // SET 7,C
    case 0xFA: cpu.d |= 0x80; break;                    // SET 7,D
    case 0xFB: cpu.e |= 0x80; break;                    // SET 7,E
    case 0xFC: cpu.h |= 0x80; break;                    // SET 7,H
    case 0xFD: cpu.l |= 0x80; break;                    // SET 7,L
    case 0xFE: zcpu_cb_memory<zcpu_set<7>>(cpu); break; // SET 7,(HL)
    case 0xFF: cpu.a |= 0x80; break;                    // SET 7,A
    }
}
