// The DD and FD groups (one code path through a reference to IX or IY) and
// the DDCB / FDCB forms on (IX+d) and (IY+d).
#include "sound/z80_alu.h"

// T-states of the whole prefixed instruction; 4 (the prefix) for an opcode
// that falls back to the unprefixed group, 0 for CB, which counts itself.
// clang-format off
const uint8_t zcpu_cycles_index[256] = {
//   x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4,  4,  4,  4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4, // 0x
     4,  4,  4,  4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4, // 1x
     4, 14, 20, 10,  8,  8, 11,  4,  4, 15, 20, 10,  8,  8, 11,  4, // 2x
     4,  4,  4,  4, 23, 23, 19,  4,  4, 15,  4,  4,  4,  4,  4,  4, // 3x
     4,  4,  4,  4,  8,  8, 19,  4,  4,  4,  4,  4,  8,  8, 19,  4, // 4x
     4,  4,  4,  4,  8,  8, 19,  4,  4,  4,  4,  4,  8,  8, 19,  4, // 5x
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8, // 6x
    19, 19, 19, 19, 19, 19,  4, 19,  4,  4,  4,  4,  8,  8, 19,  4, // 7x
     4,  4,  4,  4,  8,  8, 19,  4,  4,  4,  4,  4,  8,  8, 19,  4, // 8x
     4,  4,  4,  4,  8,  8, 19,  4,  4,  4,  4,  4,  8,  8, 19,  4, // 9x
     4,  4,  4,  4,  8,  8, 19,  4,  4,  4,  4,  4,  8,  8, 19,  4, // Ax
     4,  4,  4,  4,  8,  8, 19,  4,  4,  4,  4,  4,  8,  8, 19,  4, // Bx
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  0,  4,  4,  4,  4, // Cx
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4, // Dx
     4, 14,  4, 23,  4, 15,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4, // Ex
     4,  4,  4,  4,  4,  4,  4,  4,  4, 10,  4,  4,  4,  4,  4,  4, // Fx
};
// clang-format on

// Reads d and forms (XY + d); every (XY+d) form leaves the address in wz.
static uint16_t zcpu_index_address(zcpu_state& cpu, uint16_t xy) {
    int8_t displacement = int8_t(zcpu_fetch8(cpu));
    cpu.wz = uint16_t(xy + displacement);
    return cpu.wz;
}

static uint8_t zcpu_index_read(zcpu_state& cpu, uint16_t xy) {
    return zcpu_read8(cpu, zcpu_index_address(cpu, xy));
}

// LD (XY+d),n: d comes before n.
static void zcpu_store_index_n(zcpu_state& cpu, uint16_t xy) {
    uint16_t address = zcpu_index_address(cpu, xy);
    zcpu_write8(cpu, address, zcpu_fetch8(cpu));
}

// DD CB d op: d comes before the final opcode; neither steps the refresh register.
static void zcpu_index_cb(zcpu_state& cpu, uint16_t xy) {
    uint16_t address = zcpu_index_address(cpu, xy);
    zcpu_exec_index_cb(cpu, zcpu_fetch8(cpu), address);
}

void zcpu_exec_index(zcpu_state& cpu, uint8_t opcode, uint16_t& xy) {
    cpu.cycles += zcpu_cycles_index[opcode];
    zcpu_step_r(cpu);
    switch (opcode) {
    case 0x09: zcpu_add_index(cpu, xy, zcpu_bc(cpu)); break;                               // ADD XY,BC
    case 0x19: zcpu_add_index(cpu, xy, zcpu_de(cpu)); break;                               // ADD XY,DE
    case 0x21: xy = zcpu_fetch16(cpu); break;                                              // LD XY,nn
    case 0x22: zcpu_store_word(cpu, xy); break;                                            // LD (nn),XY
    case 0x23: xy++; break;                                                                // INC XY
    case 0x24: zcpu_set_high(xy, zcpu_inc8(cpu, zcpu_high(xy))); break;                    // INC XYH
    case 0x25: zcpu_set_high(xy, zcpu_dec8(cpu, zcpu_high(xy))); break;                    // DEC XYH
    case 0x26: zcpu_set_high(xy, zcpu_fetch8(cpu)); break;                                 // LD XYH,n
    case 0x29: zcpu_add_index(cpu, xy, xy); break;                                         // ADD XY,XY
    case 0x2A: xy = zcpu_load_word(cpu); break;                                            // LD XY,(nn)
    case 0x2B: xy--; break;                                                                // DEC XY
    case 0x2C: zcpu_set_low(xy, zcpu_inc8(cpu, zcpu_low(xy))); break;                      // INC XYL
    case 0x2D: zcpu_set_low(xy, zcpu_dec8(cpu, zcpu_low(xy))); break;                      // DEC XYL
    case 0x2E: zcpu_set_low(xy, zcpu_fetch8(cpu)); break;                                  // LD XYL,n
    case 0x34: zcpu_modify_at<zcpu_inc8>(cpu, zcpu_index_address(cpu, xy)); break;         // INC (XY+d)
    case 0x35: zcpu_modify_at<zcpu_dec8>(cpu, zcpu_index_address(cpu, xy)); break;         // DEC (XY+d)
    case 0x36: zcpu_store_index_n(cpu, xy); break;                                         // LD (XY+d),n
    case 0x39: zcpu_add_index(cpu, xy, cpu.sp); break;                                     // ADD XY,SP
    case 0x44: cpu.b = zcpu_high(xy); break;                                               // LD B,XYH
    case 0x45: cpu.b = zcpu_low(xy); break;                                                // LD B,XYL
    case 0x46: cpu.b = zcpu_index_read(cpu, xy); break;                                    // LD B,(XY+d)
    case 0x4C: cpu.c = zcpu_high(xy); break;                                               // LD C,XYH
    case 0x4D: cpu.c = zcpu_low(xy); break;                                                // LD C,XYL
    case 0x4E: cpu.c = zcpu_index_read(cpu, xy); break;                                    // LD C,(XY+d)
    case 0x54: cpu.d = zcpu_high(xy); break;                                               // LD D,XYH
    case 0x55: cpu.d = zcpu_low(xy); break;                                                // LD D,XYL
    case 0x56: cpu.d = zcpu_index_read(cpu, xy); break;                                    // LD D,(XY+d)
    case 0x5C: cpu.e = zcpu_high(xy); break;                                               // LD E,XYH
    case 0x5D: cpu.e = zcpu_low(xy); break;                                                // LD E,XYL
    case 0x5E: cpu.e = zcpu_index_read(cpu, xy); break;                                    // LD E,(XY+d)
    case 0x60: zcpu_set_high(xy, cpu.b); break;                                            // LD XYH,B
    case 0x61: zcpu_set_high(xy, cpu.c); break;                                            // LD XYH,C
    case 0x62: zcpu_set_high(xy, cpu.d); break;                                            // LD XYH,D
    case 0x63: zcpu_set_high(xy, cpu.e); break;                                            // LD XYH,E
    case 0x64: break;                                                                      // LD XYH,XYH
    case 0x65: zcpu_set_high(xy, zcpu_low(xy)); break;                                     // LD XYH,XYL
    case 0x66: cpu.h = zcpu_index_read(cpu, xy); break;                                    // LD H,(XY+d)
    case 0x67: zcpu_set_high(xy, cpu.a); break;                                            // LD XYH,A
    case 0x68: zcpu_set_low(xy, cpu.b); break;                                             // LD XYL,B
    case 0x69: zcpu_set_low(xy, cpu.c); break;                                             // LD XYL,C
    case 0x6A: zcpu_set_low(xy, cpu.d); break;                                             // LD XYL,D
    case 0x6B: zcpu_set_low(xy, cpu.e); break;                                             // LD XYL,E
    case 0x6C: zcpu_set_low(xy, zcpu_high(xy)); break;                                     // LD XYL,XYH
    case 0x6D: break;                                                                      // LD XYL,XYL
    case 0x6E: cpu.l = zcpu_index_read(cpu, xy); break;                                    // LD L,(XY+d)
    case 0x6F: zcpu_set_low(xy, cpu.a); break;                                             // LD XYL,A
    case 0x70: zcpu_write8(cpu, zcpu_index_address(cpu, xy), cpu.b); break;                // LD (XY+d),B
    case 0x71: zcpu_write8(cpu, zcpu_index_address(cpu, xy), cpu.c); break;                // LD (XY+d),C
    case 0x72: zcpu_write8(cpu, zcpu_index_address(cpu, xy), cpu.d); break;                // LD (XY+d),D
    case 0x73: zcpu_write8(cpu, zcpu_index_address(cpu, xy), cpu.e); break;                // LD (XY+d),E
    case 0x74: zcpu_write8(cpu, zcpu_index_address(cpu, xy), cpu.h); break;                // LD (XY+d),H
    case 0x75: zcpu_write8(cpu, zcpu_index_address(cpu, xy), cpu.l); break;                // LD (XY+d),L
    case 0x77: zcpu_write8(cpu, zcpu_index_address(cpu, xy), cpu.a); break;                // LD (XY+d),A
    case 0x7C: cpu.a = zcpu_high(xy); break;                                               // LD A,XYH
    case 0x7D: cpu.a = zcpu_low(xy); break;                                                // LD A,XYL
    case 0x7E: cpu.a = zcpu_index_read(cpu, xy); break;                                    // LD A,(XY+d)
    case 0x84: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_high(xy), 0); break;                     // ADD A,XYH
    case 0x85: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_low(xy), 0); break;                      // ADD A,XYL
    case 0x86: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_index_read(cpu, xy), 0); break;          // ADD A,(XY+d)
    case 0x8C: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_high(xy), cpu.flag_c); break;            // ADC A,XYH
    case 0x8D: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_low(xy), cpu.flag_c); break;             // ADC A,XYL
    case 0x8E: cpu.a = zcpu_add8(cpu, cpu.a, zcpu_index_read(cpu, xy), cpu.flag_c); break; // ADC A,(XY+d)
    case 0x94: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_high(xy), 0); break;                     // SUB XYH
    case 0x95: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_low(xy), 0); break;                      // SUB XYL
    case 0x96: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_index_read(cpu, xy), 0); break;          // SUB (XY+d)
    case 0x9C: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_high(xy), cpu.flag_c); break;            // SBC A,XYH
    case 0x9D: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_low(xy), cpu.flag_c); break;             // SBC A,XYL
    case 0x9E: cpu.a = zcpu_sub8(cpu, cpu.a, zcpu_index_read(cpu, xy), cpu.flag_c); break; // SBC A,(XY+d)
    case 0xA4: zcpu_and8(cpu, zcpu_high(xy)); break;                                       // AND XYH
    case 0xA5: zcpu_and8(cpu, zcpu_low(xy)); break;                                        // AND XYL
    case 0xA6: zcpu_and8(cpu, zcpu_index_read(cpu, xy)); break;                            // AND (XY+d)
    case 0xAC: zcpu_xor8(cpu, zcpu_high(xy)); break;                                       // XOR XYH
    case 0xAD: zcpu_xor8(cpu, zcpu_low(xy)); break;                                        // XOR XYL
    case 0xAE: zcpu_xor8(cpu, zcpu_index_read(cpu, xy)); break;                            // XOR (XY+d)
    case 0xB4: zcpu_or8(cpu, zcpu_high(xy)); break;                                        // OR XYH
    case 0xB5: zcpu_or8(cpu, zcpu_low(xy)); break;                                         // OR XYL
    case 0xB6: zcpu_or8(cpu, zcpu_index_read(cpu, xy)); break;                             // OR (XY+d)
    case 0xBC: zcpu_cp8(cpu, zcpu_high(xy)); break;                                        // CP XYH
    case 0xBD: zcpu_cp8(cpu, zcpu_low(xy)); break;                                         // CP XYL
    case 0xBE: zcpu_cp8(cpu, zcpu_index_read(cpu, xy)); break;                             // CP (XY+d)
    case 0xCB: zcpu_index_cb(cpu, xy); break;                                              // DDCB/FDCB prefix
    case 0xE1: xy = zcpu_pop16(cpu); break;                                                // POP XY
    case 0xE3: xy = zcpu_ex_sp(cpu, xy); break;                                            // EX (SP),XY
    case 0xE5: zcpu_push16(cpu, xy); break;                                                // PUSH XY
    case 0xE9: cpu.pc = xy; break;                                                         // JP (XY)
    case 0xF9: cpu.sp = xy; break;                                                         // LD SP,XY
    default:
        // Not an index form: the unprefixed opcode runs and the prefix counts
        // only as 4 T-states and one refresh step.
        zcpu_exec_main(cpu, opcode);
        zcpu_unstep_r(cpu);
        break;
    }
}

// Takes back one refresh step for each prefix that fell back to the unprefixed group.
static void zcpu_take_back_r(zcpu_state& cpu, uint32_t steps) {
    cpu.r = uint8_t((cpu.r & 0x80) | ((cpu.r - steps) & 0x7F));
}

void zcpu_exec_prefixed(zcpu_state& cpu, uint8_t prefix) {
    // A prefix followed by another falls back to the unprefixed group, which
    // starts the next prefixed instruction: the index group's cost and refresh
    // step, then the unprefixed group's, and one refresh step taken back once
    // the instruction is done. Counted in a loop so that a ROM full of prefixes
    // cannot nest calls.
    uint32_t prefixes = 1;
    uint8_t opcode = zcpu_fetch8(cpu);
    while (opcode == 0xDD || opcode == 0xFD) {
        if (prefixes == zcpu_prefix_run_limit) {
            // The whole address space holds prefixes: end the step before this
            // byte, each prefix so far a 4-T-state no-operation, so that time
            // goes on and the host regains control.
            cpu.pc = uint16_t(cpu.pc - 1);
            cpu.cycles += zcpu_cycles_index[opcode];
            zcpu_take_back_r(cpu, prefixes - 1);
            return;
        }
        cpu.cycles += zcpu_cycles_index[opcode];
        zcpu_step_r(cpu);
        cpu.cycles += zcpu_cycles_main[opcode];
        zcpu_step_r(cpu);
        ++prefixes;
        prefix = opcode;
        opcode = zcpu_fetch8(cpu);
    }
    zcpu_exec_index(cpu, opcode, prefix == 0xDD ? cpu.ix : cpu.iy);
    zcpu_take_back_r(cpu, prefixes - 1);
}

void zcpu_exec_index_cb(zcpu_state& cpu, uint8_t opcode, uint16_t address) {
    uint8_t value = zcpu_read8(cpu, address);
    unsigned n = (opcode >> 3) & 7;
    if ((opcode & 0xC0) == 0x40) {
        // BIT n,(XY+d): nothing is written whatever the low three bits say.
        zcpu_bit(cpu, n, value, uint8_t(address >> 8));
        cpu.cycles += 20;
        return;
    }
    switch (opcode >> 6) {
    case 0: value = zcpu_rotate_by_kind(cpu, n, value); break;
    case 2: value = uint8_t(value & ~(1u << n)); break;
    default: value = uint8_t(value | 1u << n); break;
    }
    zcpu_write8(cpu, address, value);
    cpu.cycles += 23;
    // Undocumented: the result is also copied into the register the low bits name.
    switch (opcode & 7) {
    case 0: cpu.b = value; break;
    case 1: cpu.c = value; break;
    case 2: cpu.d = value; break;
    case 3: cpu.e = value; break;
    case 4: cpu.h = value; break;
    case 5: cpu.l = value; break;
    case 7: cpu.a = value; break;
    default: break;
    }
}
