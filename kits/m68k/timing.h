// The 68000 cycle table: a base per operation plus the effective-address time,
// folded into one cost per opcode word when the decode table is built. Costs
// that depend on run-time values are added by the handlers, as noted per row.
// Generated code must charge exactly these costs.
#pragma once

#include "kits/m68k/cpu.h"

namespace m68k_kit::timing {

// Effective-address calculation time (published table), indexed by ea_mode:
//                                 Dn An (An) (An)+ -(An) d16 d8Xn abs.W abs.L d16PC d8PCXn #imm
constexpr int ea_word[ea_count] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
constexpr int ea_long[ea_count] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};

constexpr int ea(int size, int mode) { return size == 4 ? ea_long[mode] : ea_word[mode]; }

// MOVE destination: -(An) costs the same as (An).
//                                      Dn An (An) (An)+ -(An) d16 d8Xn abs.W abs.L
constexpr int move_dst_word[ea_count] = {0, 0, 4, 4, 4, 8, 10, 8, 12, 0, 0, 0};
constexpr int move_dst_long[ea_count] = {0, 0, 8, 8, 8, 12, 14, 12, 16, 0, 0, 0};

// Control addressing: (An) d16 d8Xn abs.W abs.L d16PC d8PCXn; other modes unused.
//                                   Dn An (An) (An)+ -(An) d16 d8Xn abs.W abs.L d16PC d8PCXn #imm
constexpr int lea_cost[ea_count] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12, 0};
constexpr int pea_cost[ea_count] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20, 0};
constexpr int jmp_cost[ea_count] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0};
constexpr int jsr_cost[ea_count] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22, 0};
// MOVEM before the per-register part (+4 a word, +8 a long register, added at run time).
constexpr int movem_to_mem[ea_count] = {0, 0, 8, 0, 8, 12, 14, 12, 16, 0, 0, 0};
constexpr int movem_to_reg[ea_count] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18, 0};

// Run-time parts, added by the handlers.
constexpr int shift_per_bit = 2; // register-count shifts and rotates, per bit (count mod 64)
constexpr int mul_per_bit = 2;   // MULU per set source bit, MULS per change between adjacent bits
constexpr int movem_per_word = 4, movem_per_long = 8; // per register moved
constexpr int bit_high_register = 2;                  // BCHG, BCLR, BSET on bits 16-31 of Dn
constexpr int scc_register_true = 2;                  // Scc Dn when the condition holds

constexpr bool register_or_immediate(int mode) { return mode == ea_dn || mode == ea_an || mode == ea_imm; }

// ADD, SUB, AND, OR <ea>,Dn: .L from a register or an immediate costs 2 more.
constexpr int alu_to_reg(int size, int src) {
    return size == 4 ? 6 + ea(4, src) + (register_or_immediate(src) ? 2 : 0) : 4 + ea(size, src);
}
// CMP <ea>,Dn
constexpr int cmp_to_reg(int size, int src) { return (size == 4 ? 6 : 4) + ea(size, src); }
// ADD, SUB, AND, OR, EOR Dn,<ea>; EOR to a data register is the register form.
constexpr int alu_to_ea(int size, int dst) {
    if (dst == ea_dn) return size == 4 ? 8 : 4;
    return (size == 4 ? 12 : 8) + ea(size, dst);
}
// ADDA, SUBA <ea>,An
constexpr int adda(int size, int src) {
    return size == 4 ? 6 + ea(4, src) + (register_or_immediate(src) ? 2 : 0) : 8 + ea(2, src);
}
// CMPA <ea>,An
constexpr int cmpa(int size, int src) { return 6 + ea(size, src); }
// ADDI, SUBI, ANDI, ORI, EORI #imm,<ea> (the immediate words are in the base)
constexpr int alu_immediate(int size, int dst) {
    if (dst == ea_dn) return size == 4 ? 16 : 8;
    return (size == 4 ? 20 : 12) + ea(size, dst);
}
// CMPI #imm,<ea>
constexpr int cmp_immediate(int size, int dst) {
    if (dst == ea_dn) return size == 4 ? 14 : 8;
    return (size == 4 ? 12 : 8) + ea(size, dst);
}
// ADDQ, SUBQ #q,<ea>
constexpr int quick(int size, int dst) {
    if (dst == ea_dn) return size == 4 ? 8 : 4;
    if (dst == ea_an) return 8;
    return (size == 4 ? 12 : 8) + ea(size, dst);
}
// CLR, NEG, NEGX, NOT <ea>
constexpr int single(int size, int dst) {
    if (dst == ea_dn) return size == 4 ? 6 : 4;
    return (size == 4 ? 12 : 8) + ea(size, dst);
}
// TST <ea>
constexpr int tst(int size, int src) { return 4 + ea(size, src); }
// MOVE <ea>,<ea> (MOVEA: destination An, no destination time)
constexpr int move(int size, int src, int dst) {
    return 4 + ea(size, src) + (size == 4 ? move_dst_long[dst] : move_dst_word[dst]);
}
// ADDX, SUBX: Dy,Dx or -(Ay),-(Ax)
constexpr int addx(int size, bool memory) { return memory ? (size == 4 ? 30 : 18) : (size == 4 ? 8 : 4); }
// ABCD, SBCD: Dy,Dx or -(Ay),-(Ax)
constexpr int abcd(bool memory) { return memory ? 18 : 6; }
// CMPM (Ay)+,(Ax)+
constexpr int cmpm(int size) { return size == 4 ? 20 : 12; }
// NBCD <ea>
constexpr int nbcd(int dst) { return dst == ea_dn ? 6 : 8 + ea(1, dst); }
// TAS <ea>
constexpr int tas(int dst) { return dst == ea_dn ? 4 : 10 + ea(1, dst); }
// Scc <ea>: a data register costs 2 more when the condition holds (run time).
constexpr int scc(int dst) { return dst == ea_dn ? 4 : 8 + ea(1, dst); }
// ASL ASR LSL LSR ROL ROR ROXL ROXR on Dn: +2 per bit shifted; an immediate count
// (1-8) is folded here, a register count (mod 64) is added at run time.
constexpr int shift_reg(int size, int count) { return (size == 4 ? 8 : 6) + shift_per_bit * count; }
// The memory forms shift a word by one bit.
constexpr int shift_mem(int dst) { return 8 + ea(2, dst); }
// BTST BCHG BCLR BSET. On Dn (a long) the changing forms cost 2 more for bit
// numbers 16-31 (run time); in memory (a byte) the cost is fixed.
enum class bit_op { tst, chg, clr, set };
constexpr int bit_dynamic(bit_op op, int dst) {
    if (dst == ea_imm) return 10; // BTST Dn,#imm
    if (dst == ea_dn) return op == bit_op::tst ? 6 : op == bit_op::clr ? 8 : 6;
    return (op == bit_op::tst ? 4 : 8) + ea(1, dst);
}
constexpr int bit_static(bit_op op, int dst) {
    if (dst == ea_dn) return op == bit_op::tst ? 10 : op == bit_op::clr ? 12 : 10;
    return (op == bit_op::tst ? 8 : 12) + ea(1, dst);
}
// MULU, MULS: 38 + 2 per counted bit of the source (run time) + EA.
constexpr int mul(int src) { return 38 + ea(2, src); }
// DIVU, DIVS: fixed whatever the operands, also on overflow.
constexpr int divu(int src) { return 140 + ea(2, src); }
constexpr int divs(int src) { return 158 + ea(2, src); }
// CHK without a trap.
constexpr int chk(int src) { return 10 + ea(2, src); }
// MOVE to CCR / SR, MOVE from SR
constexpr int move_to_sr(int src) { return 12 + ea(2, src); }
constexpr int move_from_sr(int dst) { return dst == ea_dn ? 6 : 8 + ea(2, dst); }

// Fixed costs.
constexpr int moveq = 4;
constexpr int movep_word = 16, movep_long = 24;
constexpr int exg = 6, ext = 4, swap = 4, nop = 4;
constexpr int link = 16, unlk = 12, move_usp = 4;
constexpr int rts = 16, rtr = 20, rte = 20;
constexpr int ccr_sr_immediate = 20; // ANDI, ORI, EORI to CCR and to SR
constexpr int stop = 4, reset = 132, trapv = 4;
constexpr int branch = 10; // Bcc taken, BRA; not taken: 8 (.B) or 12 (.W)
constexpr int branch_not_taken_byte = 8, branch_not_taken_word = 12;
constexpr int bsr = 18;
constexpr int dbcc = 10; // branching; 12 when cc holds, 14 when the count expires
constexpr int dbcc_true = 12, dbcc_expired = 14;

// Exception entry, whole cost of the instruction that takes it.
constexpr int exception = 34;   // ILLEGAL, other unimplemented words, line 1010/1111, privilege, TRAP, TRAPV
constexpr int zero_divide = 38; // on top of the DIVU/DIVS cost
constexpr int chk_trap = 40;    // on top of the CHK cost
constexpr int interrupt = 44;   // autovectored interrupt entry

} // namespace m68k_kit::timing
