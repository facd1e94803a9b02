/*
 * Runs the test program natively on the shared cpu_state: registers, flags, pc and the two
 * counters. A routine jumps to the code for the current pc, carries out the instructions from
 * there, and returns with pc set to where execution goes on. Routines don't call one another: a
 * jump to a subroutine, an exception or a return only changes pc and the stack, and the caller
 * starts the next routine. Instructions that reach memory are counted before the access, so that a
 * device sees their cycles. Compile-time variants of two routines bring in one chosen error each.
 */
#include "program_routines.h"

#include "exec/cpu_state.h"
#include "generated/game_data.h"
#include "generated/support_functions.h"

namespace {

enum class fault { none, high_word_first, wrong_carry, x_alone, c_alone, late_cycles };

void count(uint64_t instructions, int64_t cycles) {
    cpu_state.instruction_count += instructions;
    cpu_state.cycle_count += cycles;
}

// X is left alone, as MOVE requires; add_flags is the one that sets X along with C.
void logic_flags16(uint32_t value) {
    cpu_state.n_flag = (value >> 15) & 1;
    cpu_state.z_flag = (value & 0xFFFF) == 0;
    cpu_state.v_flag = cpu_state.c_flag = 0;
}

void moveq_flags(uint32_t value) { flags_nz32(value); }

// Carry and overflow are rebuilt from the top bits of operands and result, so no wider type is
// needed. With 16 bits, 1 + 0x7FFF = 0x8000 sets N and V but not C. The shift in the Z test drops
// bits above the operand size.
template <int bits> void add_flags(uint32_t src, uint32_t dst, uint32_t result) {
    const uint32_t top = bits - 1;
    cpu_state.n_flag = (result >> top) & 1;
    cpu_state.z_flag = (result << (32 - bits)) == 0;
    cpu_state.v_flag = (((src ^ result) & (dst ^ result)) >> top) & 1;
    cpu_state.c_flag = cpu_state.x_flag = (((src & dst) | (~result & (src | dst))) >> top) & 1;
}

// The new part is ORed in unmasked, so it must not have bits above its own size.
uint32_t merge_byte(uint32_t reg, uint32_t byte) { return (reg & 0xFFFFFF00) | byte; }
uint32_t merge_word(uint32_t reg, uint32_t word) { return (reg & 0xFFFF0000) | word; }

// MOVE.L to -(An): the low word, at the higher address, goes first.
template <fault kind> void move_long_predecrement(uint32_t value, uint32_t& an) {
    flags_nz32(value);
    // The value was passed by copy, so stepping the register can't change it even when both are
    // the same register, as in MOVE.L A1,-(A1).
    an -= 4;
    if constexpr (kind == fault::high_word_first) {
        cpu_write16(an, static_cast<uint16_t>(value >> 16));
        cpu_write16(an + 2, static_cast<uint16_t>(value));
    } else {
        cpu_write16(an + 2, static_cast<uint16_t>(value));
        cpu_write16(an, static_cast<uint16_t>(value >> 16));
    }
}

// RTE: SR word, then the long, from the stack active before the write.
void return_from_exception() {
    cpu_state_record& s = cpu_state;
    count(1, 20);
    const uint16_t sr = page_read16(s.a_regs[7]);
    s.a_regs[7] += 2;
    s.pc = page_read32(s.a_regs[7]);
    s.a_regs[7] += 4;
    write_sr(sr);
}

template <fault kind> void main_routine_form() {
    cpu_state_record& s = cpu_state;
    const uint32_t pc = s.pc;
    // Two-way split over the six entries. A pc that matches none drops out of either branch to
    // fatal_bad_entry, which must not return, because at_start follows directly.
    if (pc > program_after_arith) {
        if (pc == program_after_divide) goto at_after_divide;
        if (pc == program_wait) goto at_wait;
        if (pc == program_resume) goto at_resume;
    } else if (pc == program_after_arith) {
        goto at_after_arith;
    } else {
        if (pc == program_start) goto at_start;
        if (pc == program_fill) goto at_fill;
    }
    fatal_bad_entry(pc);

at_start:
    s.a_regs[0] = 0x100000; // LEA $100000,A0
    s.a_regs[1] = 0x100100; // LEA $100100,A1
    s.d_regs[1] = 1;        // MOVEQ #1,D1
    s.d_regs[2] = 7;        // MOVEQ #7,D2
    // LEA sets no flags and the second MOVEQ overwrites those of the first, so one update is
    // enough for the block.
    moveq_flags(7);
    count(4, 12 + 12 + 4 + 4);
at_fill:
    count(1, 12); // MOVE.L D1,(A0)+
    flags_nz32(s.d_regs[1]);
    page_write32(s.a_regs[0], s.d_regs[1]);
    s.a_regs[0] += 4;
    {
        const uint32_t d = s.d_regs[1], r = d + d; // ADD.L D1,D1
        s.d_regs[1] = r;
        add_flags<32>(d, d, r);
        // The overrides must follow add_flags, which would undo them. The right value here is 0:
        // D1 doubles from 1 to 256 without a carry.
        if constexpr (kind == fault::wrong_carry) s.c_flag = s.x_flag = 1;
        if constexpr (kind == fault::x_alone) s.x_flag = 1;
        if constexpr (kind == fault::c_alone) s.c_flag = 1;
        count(1, 8);
    }
    {
        // DBF counts in the low word only and leaves the flags alone. D2 = 7 gives eight passes,
        // ending with 0xFFFF in the low word and the upper word kept.
        const uint32_t counter = (s.d_regs[2] - 1) & 0xFFFF; // DBF D2,fill
        s.d_regs[2] = merge_word(s.d_regs[2], counter);
        if (counter != 0xFFFF) {
            count(1, 10);
            // The budget is tested only when the branch is taken, after its cycles are counted.
            // All loop state is in cpu_state by then, so entering again at program_fill carries on
            // with the next pass.
            if (s.cycle_count >= s.cycle_limit) {
                s.pc = program_fill;
                return;
            }
            goto at_fill;
        }
        count(1, 14);
    }
    count(1, 18); // JSR arith(PC)
    s.a_regs[7] -= 4;
    // The pushed address is itself an entry of this routine; the RTS in arith_routine_form pops it
    // into pc.
    page_write32(s.a_regs[7], program_after_arith);
    s.pc = program_arith;
    return;

at_after_arith:
    count(1, 12);
    move_long_predecrement<kind>(s.d_regs[3], s.a_regs[1]);
    count(1, 12);
    move_long_predecrement<kind>(s.d_regs[7], s.a_regs[1]);
    s.d_regs[4] = 0xFFFFFFF9; // MOVEQ #-7,D4
    moveq_flags(s.d_regs[4]);
    // -7 / 2 gives quotient -3 and remainder -1, so D4 becomes 0xFFFFFFFD. The divisor is constant
    // and the quotient fits, so the result needs no check.
    op_divs16(2, &s.d_regs[4]); // DIVS.W #2,D4
    count(2, 4 + 162);
    count(1, 158); // DIVS.W D5,D4
    // D5 is 0 after arith_routine, so this divide normally fails and the handler returns to
    // program_after_divide. With a usable divisor, control falls through to the same place.
    if (!op_divs16(s.d_regs[5], &s.d_regs[4])) {
        raise_exception(5, program_after_divide);
        return;
    }

at_after_divide:
    count(1, 20); // ANDI #$F8FF,SR
    // Clears the three interrupt mask bits, for example 0x2700 to 0x2000. Returning straight after
    // lets a pending interrupt be taken before the wait loop starts.
    write_sr(static_cast<uint16_t>(compose_sr() & 0xF8FF));
    s.pc = program_wait;
    return;

at_wait:
    count(1, 10); // BRA.S wait
    if (s.cycle_count >= s.cycle_limit) {
        s.pc = program_wait;
        return;
    }
    goto at_wait;

at_resume:
    count(1, 16); // MOVE.W D4,$400020
    logic_flags16(s.d_regs[4]);
    cpu_write16(0x400020, static_cast<uint16_t>(s.d_regs[4]));
    count(1, 12); // MOVE.L A1,-(A1) stores A1 as it was before the step
    move_long_predecrement<kind>(s.a_regs[1], s.a_regs[1]);
    count(1, 16); // MOVE.W D0,$400030
    logic_flags16(s.d_regs[0]);
    cpu_write16(0x400030, static_cast<uint16_t>(s.d_regs[0]));
    if constexpr (kind == fault::late_cycles) count(0, 500);
    s.pc = program_final_stop;
}

} // namespace

void main_routine() { main_routine_form<fault::none>(); }
void main_routine_high_word_first() { main_routine_form<fault::high_word_first>(); }
void main_routine_wrong_carry() { main_routine_form<fault::wrong_carry>(); }
void main_routine_late_cycles() { main_routine_form<fault::late_cycles>(); }
void main_routine_x_alone() { main_routine_form<fault::x_alone>(); }
void main_routine_c_alone() { main_routine_form<fault::c_alone>(); }

namespace {

// D3 runs through a chain of operations that hand X on to each other, so their order can't change:
// ROXR, ABCD, SBCD and NEGX all read the X left by an earlier step.
template <fault kind> void arith_routine_form() {
    cpu_state_record& s = cpu_state;
    const uint32_t pc = s.pc;
    if (pc == program_arith) goto at_arith;
    if (pc == program_bcd_loop) goto at_bcd_loop;
    fatal_bad_entry(pc);

at_arith:
    s.d_regs[3] = merge_word(s.d_regs[3], 0x1234); // MOVE.W #$1234,D3
    s.d_regs[6] = 5;                               // MOVEQ #5,D6
    count(2, 8 + 4);
    {
        // Register counts: the run-time part 2 x (count & 63) is added afterwards.
        const uint32_t n = s.d_regs[6] & 63;
        s.d_regs[3] = merge_word(s.d_regs[3], op_lsl16(s.d_regs[3], s.d_regs[6])); // LSL.W D6,D3
        s.d_regs[3] = op_asr32(s.d_regs[3], s.d_regs[6]);                          // ASR.L D6,D3
        s.d_regs[3] = merge_byte(s.d_regs[3], op_roxr8(s.d_regs[3], s.d_regs[6])); // ROXR.B D6,D3
        // With n = 5 the three shifts cost 20 + 30 = 50 cycles.
        count(3, 6 + 8 + 6 + 3 * 2 * n);
    }
    s.d_regs[0] = 0x45;                                                        // MOVEQ #$45,D0
    s.d_regs[3] = merge_byte(s.d_regs[3], op_abcd(s.d_regs[0], s.d_regs[3]));  // ABCD D0,D3
    s.d_regs[3] = merge_byte(s.d_regs[3], op_sbcd(s.d_regs[6], s.d_regs[3]));  // SBCD D6,D3
    s.d_regs[3] = merge_word(s.d_regs[3], op_negx16(s.d_regs[3]));             // NEGX.W D3
    s.d_regs[3] = merge_word(s.d_regs[3], op_sub16(s.d_regs[0], s.d_regs[3])); // SUB.W D0,D3
    count(5, 4 + 6 + 6 + 4 + 4);
    count(1, 16); // MOVE.L -4(A0),D7
    // A0 still points past the fill loop's last long, so this reads the 128 stored by the eighth
    // pass.
    s.d_regs[7] = flags_nz32(page_read32(s.a_regs[0] - 4));
    count(1, 20); // MOVE.L D7,$400010
    page_write32(0x400010, s.d_regs[7]);
    s.a_regs[2] = 0x100008; // LEA $100008,A2
    s.a_regs[3] = 0x100018; // LEA $100018,A3
    s.d_regs[5] = 3;        // MOVEQ #3,D5
    // ABCD adds X and can clear Z but never set it, so a multi-byte sum must start with X = 0 and
    // Z = 1.
    s.x_flag = 0;           // MOVE.W #4,CCR
    s.n_flag = 0;
    s.z_flag = 1;
    s.v_flag = 0;
    s.c_flag = 0;
    count(4, 12 + 12 + 4 + 16);
at_bcd_loop:
    count(1, 18); // ABCD -(A2),-(A3)
    {
        // Bytes are added from the highest address down, four in all, with the carry kept in X
        // across passes and budget exits. After the fill loop the longs are 2 and 0x20, which
        // gives 0x22.
        s.a_regs[2] -= 1;
        const uint32_t src = page_read8(s.a_regs[2]);
        s.a_regs[3] -= 1;
        const uint32_t dst = page_read8(s.a_regs[3]);
        page_write8(s.a_regs[3], static_cast<uint8_t>(op_abcd(src, dst)));
    }
    {
        const uint32_t counter = (s.d_regs[5] - 1) & 0xFFFF; // DBF D5,bcd_loop
        s.d_regs[5] = merge_word(s.d_regs[5], counter);
        if (counter != 0xFFFF) {
            count(1, 10);
            if (s.cycle_count >= s.cycle_limit) {
                s.pc = program_bcd_loop;
                return;
            }
            goto at_bcd_loop;
        }
        count(1, 14);
    }
    // This zero is the divisor that makes the main routine's second DIVS trap.
    s.d_regs[5] = 0; // MOVEQ #0,D5
    moveq_flags(0);
    if constexpr (kind == fault::c_alone) s.c_flag = 1;
    count(2, 4 + 16); // RTS
    {
        const uint32_t target = page_read32(s.a_regs[7]);
        s.a_regs[7] += 4;
        s.pc = target;
    }
}

} // namespace

void arith_routine() { arith_routine_form<fault::none>(); }
void arith_routine_c_alone() { arith_routine_form<fault::c_alone>(); }

void zero_divide_routine() {
    cpu_state_record& s = cpu_state;
    if (s.pc != program_zero_divide) fatal_bad_entry(s.pc);
    count(1, 20); // ADDQ.W #1,$100300
    // The sum wraps at 16 bits: 0xFFFF becomes 0 with Z, C and X set. These flags last only until
    // the return restores the stacked SR.
    const uint32_t old = page_read16(0x100300), sum = (old + 1) & 0xFFFF;
    add_flags<16>(1, old, sum);
    cpu_write16(0x100300, static_cast<uint16_t>(sum));
    return_from_exception();
}

void level1_routine() {
    cpu_state_record& s = cpu_state;
    if (s.pc != program_level1) fatal_bad_entry(s.pc);
    const uint32_t old = s.d_regs[1], sum = old + 1; // ADDQ.L #1,D1
    s.d_regs[1] = sum;
    add_flags<32>(1, old, sum);
    count(2, 8 + 20); // MOVE.W #1,$3C000C acknowledges level 1
    logic_flags16(1);
    cpu_write16(0x3C000C, 1);
    count(1, 24); // MOVE.L #resume,2(A7)
    flags_nz32(program_resume);
    // The exception frame holds SR at A7 and the return address at A7 + 2. Replacing that address
    // makes the return leave the wait loop, which has no exit of its own.
    page_write32(s.a_regs[7] + 2, program_resume);
    return_from_exception();
}

std::vector<native_entry> program_entry_table(void (*main)()) {
    std::vector<native_entry> rows(entry_table, entry_table + entry_count);
    // Works on a copy, so entry_table keeps its rows. Only the six rows with main_routine change;
    // the other four keep their routines, and the default argument changes nothing.
    for (native_entry& row : rows)
        if (row.routine == main_routine) row.routine = main;
    return rows;
}
