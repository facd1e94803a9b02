// m68k_execute's contract: whole instructions, at least one, the interrupt
// check once per call, the stopped CPU and m68k_end_timeslice.
#include "tests/kits_m68k/kit_fixture.h"

namespace {

constexpr uint16_t nop = 0x4E71;

class execute_test : public kit_test {};

TEST_F(execute_test, one_cycle_runs_exactly_one_instruction) {
    program({0x203C, 0x1234, 0x5678, nop, nop}); // move.l #$12345678,D0 (12 cycles)
    EXPECT_EQ(m68k_execute(1), 12);
    EXPECT_EQ(pc(), code_base + 6);
    EXPECT_EQ(reg(M68K_REG_D0), 0x12345678u);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pc(), code_base + 8);
}

TEST_F(execute_test, runs_whole_instructions_until_the_budget_is_used) {
    struct {
        int budget, used;
        uint32_t pc_after;
    } cases[] = {
        {0, 4, code_base + 2},   // at least one instruction
        {-5, 4, code_base + 2},  // also with a negative budget
        {4, 4, code_base + 2},   // exactly used up
        {5, 8, code_base + 4},   // the instruction that crosses the end is whole
        {40, 40, code_base + 20} // ten NOPs
    };
    for (const auto& c : cases) {
        SetUp();
        for (uint32_t i = 0; i < 32; ++i) bus_poke16(code_base + 2 * i, nop);
        EXPECT_EQ(m68k_execute(c.budget), c.used) << "budget " << c.budget;
        EXPECT_EQ(pc(), c.pc_after) << "budget " << c.budget;
    }
}

TEST_F(execute_test, interrupt_is_taken_before_the_first_instruction) {
    program({nop, nop});
    m68k_set_reg(M68K_REG_SR, 0x2015); // mask 0, X Z C set
    m68k_set_irq(3);
    bus_log_start();
    int used = m68k_execute(1);
    // 44 for the entry, then one instruction of the handler.
    EXPECT_EQ(used, 44 + 4);
    EXPECT_EQ(pc(), handler_of(27) + 2);
    EXPECT_EQ(sr(), 0x2315u); // mask = level, S set, flags kept
    EXPECT_EQ(reg(M68K_REG_A7), stack_top - 6);
    EXPECT_EQ(bus_peek32(stack_top - 4), code_base);
    EXPECT_EQ(bus_peek16(stack_top - 6), 0x2015);
    // The entry reads the vector first, then pushes PC and SR.
    std::vector<bus_event> expect = {{bus_kind::read32, 27 * 4, handler_of(27)},
                                     {bus_kind::write32, stack_top - 4, code_base},
                                     {bus_kind::write16, stack_top - 6, 0x2015}};
    EXPECT_EQ(data_events(), expect);
}

TEST_F(execute_test, interrupt_from_user_mode_switches_to_the_supervisor_stack) {
    program({nop});
    m68k_set_reg(M68K_REG_SR, 0x0000);
    m68k_set_reg(M68K_REG_A7, 0x6000);     // user stack
    m68k_set_reg(M68K_REG_ISP, stack_top); // stored supervisor stack
    m68k_set_irq(2);
    m68k_execute(1);
    EXPECT_EQ(reg(M68K_REG_A7), stack_top - 6);
    EXPECT_EQ(reg(M68K_REG_USP), 0x6000u);
    EXPECT_EQ(bus_peek16(stack_top - 6), 0x0000);
}

TEST_F(execute_test, interrupt_at_or_below_the_mask_waits) {
    program({nop, nop});
    m68k_set_reg(M68K_REG_SR, 0x2300);
    m68k_set_irq(3);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pc(), code_base + 2);
    m68k_set_reg(M68K_REG_SR, 0x2200);
    EXPECT_EQ(m68k_execute(1), 48); // the same input, now above the mask
    EXPECT_EQ(pc(), handler_of(27) + 2);
}

TEST_F(execute_test, interrupt_is_checked_once_per_call_and_taken_once) {
    // move.w #$2000,sr lowers the mask inside the call: nothing is taken until
    // the next call, and after that the input stays cleared.
    program({0x46FC, 0x2000, nop, nop, nop});
    m68k_set_irq(1);
    EXPECT_EQ(m68k_execute(20), 16 + 4);
    EXPECT_EQ(pc(), code_base + 6);
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(pc(), handler_of(25) + 2);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_reg(M68K_REG_PC, code_base + 6);
    EXPECT_EQ(m68k_execute(1), 4); // not taken again until the host sets the level
    EXPECT_EQ(pc(), code_base + 8);
}

TEST_F(execute_test, setting_the_sr_register_takes_no_interrupt) {
    program({nop});
    m68k_set_irq(3);
    bus_log_start();
    m68k_set_reg(M68K_REG_SR, 0x2000);
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(pc(), code_base);
}

TEST_F(execute_test, stop_waits_and_ends_the_call) {
    program({0x4E72, 0x2000, nop});   // stop #$2000
    EXPECT_EQ(m68k_execute(1000), 4); // STOP ends the call with what it used
    EXPECT_NE(m68k_stop_state(), 0u);
    EXPECT_EQ(pc(), code_base + 4);
    EXPECT_EQ(sr(), 0x2000u);
    // A stopped CPU runs nothing and counts the whole budget.
    bus_log_start();
    EXPECT_EQ(m68k_execute(1000), 1000);
    EXPECT_EQ(m68k_execute(1), 1);
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(pc(), code_base + 4);
    // An interrupt ends the STOP and stacks the address after it.
    m68k_set_irq(1);
    EXPECT_EQ(m68k_execute(1), 48);
    EXPECT_EQ(m68k_stop_state(), 0u);
    EXPECT_EQ(bus_peek32(stack_top - 4), code_base + 4);
}

TEST_F(execute_test, stop_state_round_trip) {
    m68k_set_stop_state(1);
    EXPECT_NE(m68k_stop_state(), 0u);
    EXPECT_EQ(m68k_execute(500), 500);
    EXPECT_EQ(pc(), code_base);
    m68k_set_stop_state(0);
    program({nop});
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pc(), code_base + 2);
}

TEST_F(execute_test, interrupt_above_the_stop_mask_wakes_it) {
    program({0x4E72, 0x2700}); // stop #$2700
    m68k_execute(1);
    m68k_set_irq(3);
    EXPECT_EQ(m68k_execute(100), 100); // level 3 is masked by 7
    EXPECT_NE(m68k_stop_state(), 0u);
}

// A device that ends the slice from inside a bus callback.
uint32_t trigger_address = 0;
void end_slice_on_access(const bus_event& e) {
    if ((e.address & 0xFFFFFE) == trigger_address) m68k_end_timeslice();
}

TEST_F(execute_test, end_timeslice_from_a_write_returns_after_that_instruction) {
    program({nop, 0x31C0, 0x2000, nop, nop, nop}); // nop; move.w d0,$2000.w; nop...
    trigger_address = 0x2000;
    bus_set_hook(end_slice_on_access);
    bus_log_start();
    EXPECT_EQ(m68k_execute(1000), 4 + 12);
    EXPECT_EQ(pc(), code_base + 6);
}

TEST_F(execute_test, end_timeslice_keeps_cycles_added_after_the_callback) {
    // mulu.w (a0),d0: the operand is read, then 2 cycles per set bit are added.
    program({0xC0D0, nop});
    m68k_set_reg(M68K_REG_A0, 0x3000);
    bus_poke16(0x3000, 0x00FF);
    trigger_address = 0x3000;
    bus_set_hook(end_slice_on_access);
    bus_log_start();
    EXPECT_EQ(m68k_execute(1000), 38 + 4 + 2 * 8);
    EXPECT_EQ(pc(), code_base + 2);
}

TEST_F(execute_test, reset_instruction_resets_no_device) {
    program({0x4E70, nop}); // reset
    bus_log_start();
    EXPECT_EQ(m68k_execute(1), 132);
    EXPECT_TRUE(data_events().empty());
    EXPECT_EQ(pc(), code_base + 2);
}

TEST_F(execute_test, privileged_instruction_in_user_mode_traps) {
    program({0x4E70}); // reset, from user mode
    m68k_set_reg(M68K_REG_SR, 0x0000);
    m68k_set_reg(M68K_REG_ISP, stack_top);
    EXPECT_EQ(m68k_execute(1), 34);
    EXPECT_EQ(bus_peek32(stack_top - 4), code_base); // the faulting instruction
    EXPECT_EQ(pc(), handler_of(8));
}

} // namespace
