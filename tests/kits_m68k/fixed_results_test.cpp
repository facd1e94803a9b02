// Results and costs that the kit fixes where the 68000 is undefined or
// data-dependent (DIVU, DIVS, CHK, ABCD, SBCD), so generated code can match them.
#include "tests/kits_m68k/kit_fixture.h"

namespace {

// Runs single register-to-register instructions from tables and compares result, flags and cycles
// with fixed values. A row gives the machine state before and after, and run() loads it, executes
// one instruction and checks it. Rows that trap are checked through the exception frame on the
// stack, the others through the live SR and PC.
struct case_row {
    const char* what;
    uint16_t opcode; // operating on D1 (source) and D0 (destination)
    uint32_t d0, d1;
    uint16_t sr_in;
    uint32_t d0_out;
    // For a trapping row this is the SR pushed in the frame, not the one the handler runs with.
    uint16_t sr_out;
    int cycles;
    bool traps; // vector taken; the address after the instruction is stacked
};

class fixed_results_test : public kit_test {
  protected:
    void run(const case_row& c) {
        // A trapping row leaves A7 six bytes lower and the PC in a handler, so each row starts
        // afresh.
        SetUp();
        program({c.opcode});
        m68k_set_reg(M68K_REG_SR, c.sr_in);
        m68k_set_reg(M68K_REG_D0, c.d0);
        m68k_set_reg(M68K_REG_D1, c.d1);
        EXPECT_EQ(m68k_execute(1), c.cycles) << c.what;
        EXPECT_EQ(reg(M68K_REG_D0), c.d0_out) << c.what;
        if (c.traps) {
            EXPECT_EQ(bus_peek16(stack_top - 6), c.sr_out) << c.what;
            EXPECT_EQ(bus_peek32(stack_top - 4), code_base + 2) << c.what;
            EXPECT_EQ(reg(M68K_REG_A7), stack_top - 6) << c.what;
        } else {
            EXPECT_EQ(sr(), c.sr_out) << c.what;
            EXPECT_EQ(pc(), code_base + 2) << c.what;
        }
    }
};

constexpr uint16_t divu = 0x80C1, divs = 0x81C1, chk = 0x4181, abcd = 0xC101, sbcd = 0x8101;

TEST_F(fixed_results_test, division) {
    // The quotient goes in the low word and the remainder in the high word, with the sign of the
    // dividend: -7 / 2 gives -3 and -1, or 0xFFFFFFFD, while 7 / -2 gives -3 and 1, or 0x0001FFFD.
    // On overflow D0 stays as it was.
    const case_row rows[] = {
        {"divu overflow: only V", divu, 0x00010000, 1, 0x270D, 0x00010000, 0x270F, 140, false},
        {"divu 0xFFFF / 1", divu, 0x0000FFFF, 1, 0x2717, 0x0000FFFF, 0x2718, 140, false},
        {"divu remainder", divu, 100, 7, 0x2700, (2u << 16) | 14, 0x2700, 140, false},
        {"divu by zero: no flag changes", divu, 1234, 0, 0x271A, 1234, 0x271A, 140 + 38, true},
        {"divs 0x80000000 / -1", divs, 0x80000000, 0xFFFF, 0x271B, 0, 0x2714, 158, false},
        {"divs -7 / 2", divs, 0xFFFFFFF9, 2, 0x2700, 0xFFFFFFFD, 0x2708, 158, false},
        {"divs 7 / -2", divs, 7, 0xFFFE, 0x2700, 0x0001FFFD, 0x2708, 158, false},
        {"divs overflow: only V", divs, 0x00010000, 2, 0x2705, 0x00010000, 0x2707, 158, false},
        {"divs by zero: no flag changes", divs, 99, 0, 0x2711, 99, 0x2711, 158 + 38, true},
    };
    for (const auto& r : rows) run(r);
}

TEST_F(fixed_results_test, chk) {
    // The comparison is signed and on the low word. Within bounds N is kept; a trap sets it for a
    // negative register and clears it for one above the bound.
    const case_row rows[] = {
        {"register equal to bound", chk, 5, 5, 0x2709, 5, 0x2708, 10, false},
        {"register 0, bound 0: Z set, N kept", chk, 0, 0, 0x2703, 0, 0x2704, 10, false},
        {"negative register traps with N", chk, 0xFFFF, 5, 0x2700, 0xFFFF, 0x2708, 10 + 40, true},
        {"above a positive bound traps without N", chk, 6, 5, 0x270F, 6, 0x2700, 10 + 40, true},
        {"bound -1, register 0 traps without N", chk, 0, 0xFFFF, 0x2708, 0, 0x2704, 10 + 40, true},
    };
    for (const auto& r : rows) run(r);
}

TEST_F(fixed_results_test, decimal) {
    // Z is only ever cleared, by a nonzero result, and otherwise keeps its old value. The carry
    // comes in through X: 19 + 19 + 1 = 39.
    const case_row rows[] = {
        {"abcd 99 + 01", abcd, 0x99, 0x01, 0x2704, 0x00, 0x2715, 6, false},
        {"abcd 45 + 45: N and V set", abcd, 0x45, 0x45, 0x2700, 0x90, 0x270A, 6, false},
        {"abcd with X in", abcd, 0x19, 0x19, 0x2714, 0x39, 0x2700, 6, false},
        {"abcd non-BCD 0F + 0F", abcd, 0x0F, 0x0F, 0x2700, 0x24, 0x2700, 6, false},
        {"sbcd 00 - 01", sbcd, 0x00, 0x01, 0x2700, 0x99, 0x2719, 6, false},
        {"sbcd 10 - 10 leaves Z as it was", sbcd, 0x10, 0x10, 0x2704, 0x00, 0x2704, 6, false},
        {"sbcd non-BCD 00 - 0A", sbcd, 0x00, 0x0A, 0x2700, 0x90, 0x2719, 6, false},
    };
    for (const auto& r : rows) run(r);
}

TEST_F(fixed_results_test, multiply_cycles_follow_the_source_bits) {
    // Only the source in D1 sets the cost. MULU adds 2 cycles per set bit, so 0xFFFF adds 32. MULS
    // adds 2 per change between neighbouring bits, with a 0 appended below bit 0: 0x5555 has 16
    // changes and 0xFFFF just one.
    const case_row rows[] = {
        {"mulu by 0", 0xC0C1, 7, 0, 0x2700, 0, 0x2704, 38, false},
        {"mulu by 0xFFFF", 0xC0C1, 1, 0xFFFF, 0x2700, 0xFFFF, 0x2700, 38 + 32, false},
        {"muls by 0x5555", 0xC1C1, 1, 0x5555, 0x2700, 0x5555, 0x2700, 38 + 32, false},
        {"muls by -1", 0xC1C1, 2, 0xFFFF, 0x2700, 0xFFFFFFFE, 0x2708, 38 + 2, false},
    };
    for (const auto& r : rows) run(r);
}

} // namespace
