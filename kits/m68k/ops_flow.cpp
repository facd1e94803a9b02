// Bcc, BRA, BSR, DBcc, JMP, JSR, RTS, RTR.
#include "kits/m68k/decode.h"
#include "kits/m68k/ea.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

// Bcc with an 8-bit displacement in the opcode, or (WORD) a 16-bit one after it.
// The table charges the taken cost; not taken is 8 (byte) or 12 (word).
template <int CC, bool WORD> void op_bcc(uint32_t op) {
    // The pc already stands past the opcode word here, and both displacement forms count from this
    // address. It is saved because fetch16 moves cpu.pc on in the word form.
    uint32_t base = cpu.pc;
    if (!condition(CC)) {
        if constexpr (WORD) {
            // The displacement word is skipped without being read, or it would run as the next
            // instruction. The charge grows by 12 - 10 = 2.
            cpu.pc += 2;
            cpu.remaining -= timing::branch_not_taken_word - timing::branch;
        } else {
            // 8 - 10 is negative, so this subtraction gives 2 cycles back.
            cpu.remaining -= timing::branch_not_taken_byte - timing::branch;
        }
        return;
    }
    cpu.pc = base + (WORD ? sign_extend<2>(fetch16()) : sign_extend<1>(op & 0xFF));
}

template <bool WORD> void op_bsr(uint32_t op) {
    uint32_t base = cpu.pc;
    uint32_t target = base + (WORD ? sign_extend<2>(fetch16()) : sign_extend<1>(op & 0xFF));
    // Pushed after the fetch, so the return address lies past the displacement word. A word BSR at
    // 0x1000 with displacement 0x10 has base 0x1002, goes to 0x1012 and returns to 0x1004.
    push32(cpu.pc);
    cpu.pc = target;
}

// DBcc: 12 when cc holds, else the low word of Dn counts down: 10 taken, 14 at -1.
template <int CC> void op_dbcc(uint32_t op) {
    if (condition(CC)) {
        cpu.pc += 2;
        cpu.remaining -= timing::dbcc_true - timing::dbcc;
        return;
    }
    uint32_t& d = dreg(op & 7);
    // Only the low word counts and the high word is kept: 0x00010000 becomes 0x0001FFFF and the
    // loop ends. A starting count of n therefore branches back n times before it expires.
    uint32_t count = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000) | count;
    if (count == 0xFFFF) {
        cpu.pc += 2;
        cpu.remaining -= timing::dbcc_expired - timing::dbcc;
        return;
    }
    uint32_t base = cpu.pc;
    cpu.pc = base + sign_extend<2>(fetch16());
}

template <int SZ, int EA> void op_jmp(uint32_t op) { cpu.pc = ea_address<4, EA>(op & 7); }

template <int SZ, int EA> void op_jsr(uint32_t op) {
    // The address comes before the push: its extension words must be consumed for cpu.pc to be the
    // return address, and an address based on A7 must use the value from before the push.
    uint32_t target = ea_address<4, EA>(op & 7);
    push32(cpu.pc);
    cpu.pc = target;
}

void op_rts(uint32_t) { cpu.pc = pop32(); }

void op_rtr(uint32_t) {
    // The CCR word lies below the return address on the stack, so it is popped first.
    uint32_t ccr = pop16();
    cpu.pc = pop32();
    set_ccr(ccr);
}

const char* const bcc_names[16] = {"bra", "bsr", "bhi", "bls", "bcc", "bcs", "bne", "beq",
                                   "bvc", "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble"};
const char* const dbcc_names[16] = {"dbt",  "dbf",  "dbhi", "dbls", "dbcc", "dbcs", "dbne", "dbeq",
                                    "dbvc", "dbvs", "dbpl", "dbmi", "dbge", "dblt", "dbgt", "dble"};

template <int CC> void register_condition() {
    each_opcode("0110 ---- ---- ----", [](uint32_t op) {
        if (static_cast<int>((op >> 8) & 15) != CC) return;
        // A zero low byte marks the word form, so a byte branch cannot have displacement 0. 0xFF
        // is a plain byte displacement of -1.
        bool word = (op & 0xFF) == 0;
        handler h;
        int cycles = timing::branch;
        // Condition 1 is "false", useless for a branch, so its encoding holds BSR. DBcc does use
        // it, as dbf.
        if constexpr (CC == 1) {
            h = word ? &op_bsr<true> : &op_bsr<false>;
            cycles = timing::bsr;
        } else {
            h = word ? &op_bcc<CC, true> : &op_bcc<CC, false>;
        }
        install(op, h, cycles, bcc_names[CC], dasm_form::branch, 0);
    });
    each_opcode("0101 ---- 1100 1---", [](uint32_t op) {
        if (static_cast<int>((op >> 8) & 15) != CC) return;
        install(op, &op_dbcc<CC>, timing::dbcc, dbcc_names[CC], dasm_form::dbcc, 0);
    });
}

template <int... CC> void register_conditions(std::integer_sequence<int, CC...>) {
    (register_condition<CC>(), ...);
}

} // namespace

void register_flow() {
    register_conditions(std::make_integer_sequence<int, 16>{});
    each_opcode("0100 1110 11-- ----", [](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (mode < 0 || !(modes_control & mode_bit(mode))) return;
        // The 4 only satisfies pick_size_mode, as op_jmp ignores its SZ; install gets size 0.
        install(op, pick_size_mode(4, mode, []<int S, int E>() { return &op_jmp<S, E>; }),
                timing::jmp_cost[mode], "jmp", dasm_form::ea, 0);
    });
    each_opcode("0100 1110 10-- ----", [](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (mode < 0 || !(modes_control & mode_bit(mode))) return;
        install(op, pick_size_mode(4, mode, []<int S, int E>() { return &op_jsr<S, E>; }),
                timing::jsr_cost[mode], "jsr", dasm_form::ea, 0);
    });
    install(0x4E75, op_rts, timing::rts, "rts", dasm_form::none, 0);
    install(0x4E77, op_rtr, timing::rtr, "rtr", dasm_form::none, 0);
}

} // namespace m68k_kit
