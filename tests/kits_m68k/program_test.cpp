// A whole program from reset through user mode, TRAP, a zero divide, STOP and
// an interrupt that wakes it, with the cycles of every step.
#include "tests/kits_m68k/kit_fixture.h"

namespace {

// Assembled from:
//   start:  lea $7000.w,a0 / move.l a0,usp / moveq #0,d0-d2 / moveq #5,d3 / moveq #0,d4
//           move.w #0,sr        ; user mode, mask 0
//           trap #0 / trap #0   ; handler: addq.w #1,d0 / rte
//           divu.w d4,d3        ; zero divide handler: addq.w #1,d1 / rte
//           trap #1             ; handler: stop #$2000 / rte
//           move.l d0,-(a7)
//   done:   bra.s done
//   level 1 interrupt: addq.w #1,d2 / rte
const uint16_t image[] = {0x41F8, 0x7000, 0x4E60, 0x7000, 0x7200, 0x7400, 0x7605, 0x7800, 0x46FC,
                          0x0000, 0x4E40, 0x4E40, 0x86C4, 0x4E41, 0x2F00, 0x60FE, 0x5240, 0x4E73,
                          0x4E72, 0x2000, 0x4E73, 0x5241, 0x4E73, 0x5242, 0x4E73};
constexpr uint32_t start = 0x400, done = 0x41E, stop_next = 0x428;

class program_test : public kit_test {
  protected:
    void load() {
        bus_clear();
        bus_poke32(0, 0x8000);     // reset SSP
        bus_poke32(4, start);      // reset PC
        bus_poke32(5 * 4, 0x42A);  // zero divide
        bus_poke32(25 * 4, 0x42E); // level 1 autovector
        bus_poke32(32 * 4, 0x420); // TRAP #0
        bus_poke32(33 * 4, 0x424); // TRAP #1
        for (uint32_t i = 0; i < sizeof image / 2; ++i) bus_poke16(start + 2 * i, image[i]);
        m68k_set_reg(M68K_REG_SR, 0x2700);
        m68k_set_reg(M68K_REG_A7, bus_peek32(0));
        m68k_set_reg(M68K_REG_PC, bus_peek32(4));
    }
};

TEST_F(program_test, runs_from_reset_through_traps_stop_and_an_interrupt) {
    load();
    // 8 + 4 + 5 * 4 + 16, two TRAPs of 34 + 4 + 20, DIVU by zero 140 + 38 + 4 + 20,
    // TRAP #1 34 and STOP 4: the STOP ends the call.
    EXPECT_EQ(m68k_execute(100000), 404);
    EXPECT_NE(m68k_stop_state(), 0u);
    EXPECT_EQ(pc(), stop_next);
    EXPECT_EQ(m68k_execute(5000), 5000); // stopped: idles through the call

    // Level 1 above mask 0: entry 44, addq 4, rte 20, rte 20, move.l 12.
    m68k_set_irq(1);
    EXPECT_EQ(m68k_execute(100), 100);
    EXPECT_EQ(m68k_stop_state(), 0u);
    EXPECT_EQ(pc(), done);
    EXPECT_EQ(reg(M68K_REG_D0), 2u);
    EXPECT_EQ(reg(M68K_REG_D1), 1u);
    EXPECT_EQ(reg(M68K_REG_D2), 1u);
    EXPECT_EQ(reg(M68K_REG_D3), 5u); // the zero divide left it alone
    EXPECT_EQ(sr(), 0x0000u);
    EXPECT_EQ(reg(M68K_REG_USP), 0x6FFCu);
    EXPECT_EQ(reg(M68K_REG_ISP), 0x8000u); // every frame popped
    EXPECT_EQ(bus_peek32(0x6FFC), 2u);

    EXPECT_EQ(m68k_execute(25), 30); // the closing loop, 10 a pass
    EXPECT_EQ(pc(), done);
}

TEST_F(program_test, same_state_one_instruction_at_a_time) {
    load();
    int64_t cycles = 0;
    int instructions = 0;
    while (!m68k_stop_state()) {
        cycles += m68k_execute(1);
        ++instructions;
    }
    EXPECT_EQ(cycles, 404);
    EXPECT_EQ(instructions, 19);
    m68k_set_irq(1);
    while (pc() != done) cycles += m68k_execute(1);
    EXPECT_EQ(cycles, 504);
    EXPECT_EQ(reg(M68K_REG_D0), 2u);
    EXPECT_EQ(reg(M68K_REG_D1), 1u);
    EXPECT_EQ(reg(M68K_REG_D2), 1u);
    EXPECT_EQ(reg(M68K_REG_USP), 0x6FFCu);
    EXPECT_EQ(reg(M68K_REG_ISP), 0x8000u);
}

} // namespace
