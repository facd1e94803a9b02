// The hand-over of the CPU between cpu_state and the interpreter kit.
#include <gtest/gtest.h>

#include "fake_kit_fixture.h"

namespace {

class bridge : public fake_kit_test {};

// Every register gets its own value, D3 = 0x11110003 and A3 = 0x22220003 for instance, so a
// swapped or shifted copy shows up in the comparison.
void load_registers() {
    for (int i = 0; i < 8; ++i) {
        cpu_state.d_regs[i] = 0x11110000u + static_cast<uint32_t>(i);
        cpu_state.a_regs[i] = 0x22220000u + static_cast<uint32_t>(i);
    }
    cpu_state.pc = 0x00C0DE;
}

// Bit n of the pending mask stands for level n + 1, and the highest set bit wins: pending 5
// (binary 101) holds levels 1 and 3 and gives 3. An empty mask gives 0.
TEST(highest_pending_level, picks_the_highest_bit) {
    const int expected[8] = {0, 1, 2, 2, 3, 3, 3, 3};
    for (uint8_t pending = 0; pending < 8; ++pending) {
        cpu_state.pending_interrupts = pending;
        EXPECT_EQ(highest_pending_level(), expected[pending]) << int(pending);
    }
}

TEST_F(bridge, sr_goes_first_then_registers_stack_pointer_pc) {
    load_registers();
    cpu_state.s_flag = 1;
    cpu_state.pending_interrupts = 2;
    cpu_state_to_interpreter();
    // SR has to come first because its S bit decides which stack A7 stands for; A7 and the
    // inactive pointer written later then land in the right places. With S set the inactive one is
    // USP. The loop relies on the kit numbering D0 to A7 consecutively.
    std::vector<int> expected = {M68K_REG_SR};
    for (int r = M68K_REG_D0; r <= M68K_REG_A7; ++r) expected.push_back(r);
    expected.push_back(M68K_REG_USP);
    expected.push_back(M68K_REG_PC);
    EXPECT_EQ(fake_kit.set_reg_order, expected);
    EXPECT_EQ(interpreter_active, 1);
    EXPECT_EQ(fake_kit.irq_levels, (std::vector<unsigned>{2}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fake_kit.d[i], cpu_state.d_regs[i]);
        EXPECT_EQ(fake_kit.a[i], cpu_state.a_regs[i]);
    }
    EXPECT_EQ(fake_kit.pc, 0x00C0DEu);
    cpu_state_from_interpreter();
    EXPECT_EQ(interpreter_active, 0);
}

TEST_F(bridge, sr_is_composed_and_split_again) {
    struct {
        uint16_t sr;
    } cases[] = {{0x2700}, {0xA71F}, {0x0000}, {0x2315}, {0x8008}, {0x0011}};
    for (const auto& c : cases) {
        cpu_state = {};
        write_sr(c.sr);
        cpu_state_to_interpreter();
        EXPECT_EQ(fake_kit.sr, c.sr);
        // Wiped between the two hand-overs, so the SR composed below can only have come back from
        // the kit.
        cpu_state = {};
        cpu_state_from_interpreter();
        EXPECT_EQ(compose_sr(), c.sr);
    }
}

TEST_F(bridge, user_mode_hand_over_and_back_after_an_exception) {
    load_registers();
    cpu_state.s_flag = 0;
    cpu_state.a_regs[7] = 0x10E000; // user stack
    cpu_state.other_sp = 0x10F000;  // supervisor stack
    cpu_state_to_interpreter();
    EXPECT_EQ(fake_kit.isp, 0x10F000u);
    EXPECT_EQ(fake_kit.a[7], 0x10E000u);
    // Vector 26 is the level 2 autovector (24 + level).
    set_vector(cart, 26, 0x004000);
    fake_kit_take_interrupt(2); // an exception inside the kit moves it to supervisor mode
    cpu_state_from_interpreter();
    EXPECT_EQ(cpu_state.s_flag, 1);
    EXPECT_EQ(cpu_state.other_sp, 0x10E000u); // the old user stack pointer, from USP
    // The exception frame is a 4-byte PC and a 2-byte SR, pushed on the supervisor stack: 0x10F000
    // - 6 = 0x10EFFA.
    EXPECT_EQ(cpu_state.a_regs[7], 0x10F000u - 6);
    EXPECT_EQ(cpu_state.pc, 0x004000u);
    EXPECT_EQ(cpu_state.int_mask, 2);
}

TEST_F(bridge, supervisor_mode_hand_over_passes_the_user_stack_pointer) {
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = 0x10F000;
    cpu_state.other_sp = 0x10E000;
    cpu_state_to_interpreter();
    EXPECT_EQ(fake_kit.usp, 0x10E000u);
    EXPECT_EQ(fake_kit.a[7], 0x10F000u);
    // A direct store to the fake's SR swaps no stack pointers, so the next two lines do it by
    // hand. ISP must be saved before A7 is overwritten.
    fake_kit.sr = 0x0000; // MOVE to SR into user mode inside the kit
    fake_kit.isp = fake_kit.a[7];
    fake_kit.a[7] = fake_kit.usp;
    cpu_state_from_interpreter();
    EXPECT_EQ(cpu_state.s_flag, 0);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10E000u);
    EXPECT_EQ(cpu_state.other_sp, 0x10F000u); // from ISP
}

TEST_F(bridge, stopped_survives_a_round_trip_and_an_interrupt_clears_it) {
    cpu_state.stopped = 1;
    cpu_state.s_flag = 1;
    cpu_state.int_mask = 7;
    cpu_state.a_regs[7] = 0x10F000;
    cpu_state_to_interpreter();
    EXPECT_EQ(m68k_is_stopped(), 1);
    // A stopped CPU uses up the whole request, so all 100 cycles are reported as spent.
    EXPECT_EQ(m68k_execute(100), 100); // stopped: runs nothing
    cpu_state_from_interpreter();
    EXPECT_EQ(cpu_state.stopped, 1);

    set_vector(cart, 26, 0x004000);
    // The mask has to be below the pending level: bit 1 of the pending mask is level 2, which gets
    // past mask 1 but would be held back by the earlier mask 7.
    cpu_state.int_mask = 1;
    cpu_state.pending_interrupts = 2;
    cpu_state_to_interpreter();
    m68k_execute(1);
    cpu_state_from_interpreter();
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(cpu_state.int_mask, 2);
}

TEST_F(bridge, stopped_accessors_treat_any_nonzero_state_as_stopped) {
    m68k_set_stopped();
    EXPECT_EQ(m68k_stop_state(), 1u);
    EXPECT_EQ(m68k_is_stopped(), 1);
    // 0x80 checks that the accessor reduces other nonzero states to 1 and does not hand back the
    // raw value.
    m68k_set_stop_state(0x80);
    EXPECT_EQ(m68k_is_stopped(), 1);
    m68k_clear_stopped();
    EXPECT_EQ(m68k_stop_state(), 0u);
    EXPECT_EQ(m68k_is_stopped(), 0);
}

TEST_F(bridge, sync_interpreter_irq_acts_only_while_the_kit_holds_the_cpu) {
    cpu_state.pending_interrupts = 4;
    sync_interpreter_irq();
    EXPECT_TRUE(fake_kit.irq_levels.empty());
    cpu_state_to_interpreter();
    cpu_state.pending_interrupts = 1;
    sync_interpreter_irq();
    // The 3 comes from the hand-over itself, which passes on pending 4 as level 3; the 1 comes
    // from the sync after it. The sync made before the hand-over left no entry.
    EXPECT_EQ(fake_kit.irq_levels, (std::vector<unsigned>{3, 1}));
    cpu_state_from_interpreter();
    cpu_state.pending_interrupts = 2;
    sync_interpreter_irq();
    EXPECT_EQ(fake_kit.irq_levels.size(), 2u);
}

TEST_F(bridge, counters_are_left_to_the_caller) {
    cpu_state.cycle_count = 77;
    cpu_state.instruction_count = 5;
    cpu_state.interpreted_instruction_total = 9;
    cpu_state_to_interpreter();
    // At the default 4 cycles and 2 bytes per step, 40 cycles are ten instructions, which is why
    // the PC ends at 20 while the three counters stay put.
    m68k_execute(40);
    cpu_state_from_interpreter();
    EXPECT_EQ(cpu_state.cycle_count, 77);
    EXPECT_EQ(cpu_state.instruction_count, 5u);
    EXPECT_EQ(cpu_state.interpreted_instruction_total, 9u);
    EXPECT_EQ(cpu_state.pc, 20u);
}

} // namespace
