// The dispatch loop with a scripted interpreter: interrupt entry, stopped
// CPU, the choice between native routines and the interpreter, step mode and
// interpreter-only chunks, and the native tables.
#include <gtest/gtest.h>

#include "fake_kit_fixture.h"

namespace {

constexpr uint32_t user_sp = 0x10E000;
constexpr uint32_t supervisor_sp = 0x10F000;

// Adds nothing to the shared fixture; it only gives the tests their suite name.
class dispatch : public fake_kit_test {};

// After an interrupt entry the return address lies at supervisor_sp - 4, above the status word at
// supervisor_sp - 6.
uint32_t stacked_long(uint32_t address) { return cpu_read32(address); }

// A native routine that ends the slice where it stands.
void idle_to_limit() {
    // Charging the exact remainder makes cycle_count equal to cycle_limit, so the loop ends. With
    // limit 100 and 44 cycles used it charges 56. If an interrupt entry has already passed the
    // limit, the difference is negative and the count is pulled back to the limit.
    native_count(1, cpu_state.cycle_limit - cpu_state.cycle_count);
    cpu_state.pc += 2;
}

TEST_F(dispatch, limit_at_or_below_the_cycle_count_runs_nothing) {
    int calls = 0;
    routine_bodies[0] = [&] { calls += 1; };
    init_routines({{0x001000, 0, routine<0>}});
    cpu_state.pc = 0x001000;
    cpu_state.cycle_count = 1000;
    cpu_state.pending_interrupts = 4; // admissible, yet not taken
    // Equal, just below and negative limits behave alike: the limit is stored, but no interrupt,
    // routine or kit call follows.
    for (int64_t limit : {1000, 999, -5}) {
        run_cpu_until(limit);
        EXPECT_EQ(cpu_state.cycle_limit, limit);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cpu_state.cycle_count, 1000);
    EXPECT_EQ(cpu_state.pc, 0x001000u);
    EXPECT_TRUE(fake_kit.execute_requests.empty());
}

TEST_F(dispatch, interrupt_acceptance_by_level_and_mask) {
    struct {
        // Bit n - 1 stands for level n, so 5 means levels 1 and 3, and 4 means level 3. The
        // highest pending level is the candidate, and it must be strictly above the mask: {4, 2}
        // takes level 3, {4, 3} takes nothing.
        uint8_t pending;
        uint8_t mask;
        int taken; // 0: none
    } cases[] = {
        {2, 2, 0}, {2, 1, 2}, {5, 0, 3}, {1, 0, 1}, {1, 1, 0}, {4, 2, 3}, {4, 3, 0}, {7, 7, 0}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        // The reset clears cpu_state with its page pointers and empties routine_bodies. The map
        // must therefore be rebuilt before set_vector writes through read_pages[0], and the bodies
        // must be assigned afterwards.
        reset_exec_state();
        memory_map_init(cart.config());
        int handler_level = 0;
        // The starting values are the opposite of what the checks expect for S and T, so a handler
        // that never ran cannot pass them.
        uint8_t handler_mask = 0, handler_s = 0, handler_t = 1;
        int64_t handler_cycles = 0;
        routine_bodies[0] = idle_to_limit;
        routine_bodies[1] = [&] {
            // One body serves three addresses, so the level is recovered from the pc: 0x002300 -
            // 0x002000 = 0x300, shifted right by 8 gives 3.
            handler_level = static_cast<int>((cpu_state.pc - 0x002000) >> 8);
            handler_mask = cpu_state.int_mask;
            handler_s = cpu_state.s_flag;
            handler_t = cpu_state.t_flag;
            handler_cycles = cpu_state.cycle_count;
            idle_to_limit();
        };
        init_routines({{0x001000, 0, routine<0>},
                       {0x002100, 0, routine<1>},
                       {0x002200, 0, routine<1>},
                       {0x002300, 0, routine<1>}});
        // The vectors for levels 1 to 3 are numbers 25 to 27; level 3 reads its handler address
        // from 27 * 4 = 0x6C.
        for (uint32_t level = 1; level <= 3; ++level) set_vector(cart, 24 + level, 0x002000 + level * 0x100);
        cpu_state.pc = 0x001000;
        // The reset left s_flag at 0, so a_regs[7] is the user stack and other_sp holds the
        // supervisor one. Entry has to swap them before it pushes anything.
        cpu_state.a_regs[7] = user_sp;
        cpu_state.other_sp = supervisor_sp;
        cpu_state.t_flag = 1;
        cpu_state.c_flag = 1;
        cpu_state.z_flag = 1;
        cpu_state.int_mask = c.mask;
        cpu_state.pending_interrupts = c.pending;
        // Taken before the run, because entry sets S, clears T and raises the mask. The stacked
        // word must show the state before those changes.
        const uint16_t old_sr = compose_sr();
        run_cpu_until(100);
        const std::string label = "pending " + std::to_string(c.pending) + " mask " + std::to_string(c.mask);
        EXPECT_EQ(handler_level, c.taken) << label;
        // Without an interrupt, routine 0 at 0x001000 uses up the slice, and there is no stack
        // frame to check.
        if (c.taken == 0) continue;
        EXPECT_EQ(handler_mask, c.taken) << label;
        EXPECT_EQ(handler_s, 1) << label;
        EXPECT_EQ(handler_t, 0) << label;
        // The count started at 0, so this shows that the 44 cycles of the entry are charged before
        // the handler runs.
        EXPECT_EQ(handler_cycles, 44) << label;
        // The frame is six bytes, four of pc and two of status register, and it goes on the
        // supervisor stack; the user pointer moves to other_sp unchanged.
        EXPECT_EQ(cpu_state.a_regs[7], supervisor_sp - 6) << label;
        EXPECT_EQ(cpu_state.other_sp, user_sp) << label;
        EXPECT_EQ(cpu_read16(supervisor_sp - 6), old_sr) << label;
        EXPECT_EQ(stacked_long(supervisor_sp - 4), 0x001000u) << label;
        EXPECT_EQ(cpu_state.z_flag, 1) << label; // condition codes kept
        EXPECT_EQ(cpu_state.c_flag, 1) << label;
        EXPECT_EQ(cpu_state.pending_interrupts, c.pending) << label; // the game acknowledges
    }
}

TEST_F(dispatch, interrupt_entry_bus_order_is_pc_high_pc_low_sr_vector) {
    routine_bodies[0] = idle_to_limit;
    init_routines({{0x002300, 0, routine<0>}});
    set_vector(cart, 27, 0x002300);
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = supervisor_sp;
    // The two halves of this pc differ, 0x0001 and 0x2346, so a swapped word order would show in
    // the log.
    cpu_state.pc = 0x012346;
    cpu_state.pending_interrupts = 4;
    // A capture logs every bus access of the entry.
    verify_capture_begin();
    cpu_state.cycle_limit = 1;
    run_cpu_until(1);
    bus_access* log = nullptr;
    // An assertion that ends the test on failure, because the loop below reads log[0] to log[4].
    ASSERT_EQ(verify_capture_end(&log), 5u);
    // Rows are write flag, address and value. The pc goes out as two words at -4 and -2, then the
    // status register at -6: 0x2000 is S set with mask 0. The last two rows read vector 27 as
    // words at 0x6C and 0x6E.
    const uint32_t expected[5][3] = {{1, supervisor_sp - 4, 0x0001},
                                     {1, supervisor_sp - 2, 0x2346},
                                     {1, supervisor_sp - 6, 0x2000},
                                     {0, 0x6C, 0x0000},
                                     {0, 0x6E, 0x2300}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log[i].is_write, expected[i][0]) << i;
        EXPECT_EQ(log[i].size, 2) << i;
        EXPECT_EQ(log[i].address, expected[i][1]) << i;
        EXPECT_EQ(log[i].value, expected[i][2]) << i;
    }
}

TEST_F(dispatch, higher_level_first_lower_level_after_the_mask_drops) {
    std::vector<int> levels;
    routine_bodies[0] = idle_to_limit;
    // The handler acknowledges its level and returns with the mask at 0.
    routine_bodies[1] = [&] {
        const int level = static_cast<int>((cpu_state.pc - 0x002000) >> 8);
        levels.push_back(level);
        // Without this acknowledge the same level would be taken again once the mask is back at 0.
        // For level 3 it clears bit 2, turning pending 5 into 1.
        cpu_state.pending_interrupts &= static_cast<uint8_t>(~(1u << (level - 1)));
        native_count(1, 20);
        // The stacked pc lies two bytes above the stack pointer, behind the status word.
        cpu_state.pc = cpu_read32(cpu_state.a_regs[7] + 2);
        const uint16_t sr = cpu_read16(cpu_state.a_regs[7]);
        cpu_state.a_regs[7] += 6;
        // The status register is restored last, once the frame has been popped from a_regs[7],
        // since on a 68000 a change of S also changes which stack pointer is active. The restored
        // mask of 0 lets level 1 in at the next check.
        write_sr(sr);
    };
    init_routines({{0x001000, 0, routine<0>}, {0x002100, 0, routine<1>}, {0x002300, 0, routine<1>}});
    set_vector(cart, 25, 0x002100);
    set_vector(cart, 27, 0x002300);
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = supervisor_sp;
    cpu_state.pc = 0x001000;
    cpu_state.pending_interrupts = 5;
    run_cpu_until(1000);
    EXPECT_EQ(levels, (std::vector<int>{3, 1}));
    // Two entries and two handlers take 2 * (44 + 20) = 128 cycles, and routine 0 idles away the
    // other 872.
    EXPECT_EQ(cpu_state.cycle_count, 1000);
    EXPECT_EQ(cpu_state.a_regs[7], supervisor_sp);
    EXPECT_EQ(cpu_state.int_mask, 0);
}

TEST_F(dispatch, stopped_cpu_idles_to_the_limit) {
    int calls = 0;
    routine_bodies[0] = [&] { calls += 1; };
    init_routines({{0x001000, 0, routine<0>}});
    cpu_state.pc = 0x001000;
    cpu_state.stopped = 1;
    cpu_state.int_mask = 3;
    cpu_state.pending_interrupts = 4; // level 3 does not pass mask 3
    cpu_state.cycle_count = 10;
    // The count jumps from 10 to the limit without a kit call, and the CPU remains stopped for the
    // next slice.
    run_cpu_until(5000);
    EXPECT_EQ(cpu_state.cycle_count, 5000);
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fake_kit.execute_requests.empty());
}

TEST_F(dispatch, admissible_interrupt_wakes_a_stopped_cpu) {
    int handler_calls = 0;
    routine_bodies[0] = [&] {
        handler_calls += 1;
        idle_to_limit();
    };
    init_routines({{0x002200, 0, routine<0>}});
    set_vector(cart, 26, 0x002200);
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = supervisor_sp;
    // The pc at which the CPU stopped is the return address the entry must stack, so the handler
    // returns to just that place.
    cpu_state.pc = 0x001004;
    cpu_state.stopped = 1;
    cpu_state.int_mask = 1;
    // Bit 1 is level 2, which passes mask 1 and uses vector 26.
    cpu_state.pending_interrupts = 2;
    run_cpu_until(5000);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(stacked_long(supervisor_sp - 4), 0x001004u);
}

TEST_F(dispatch, native_blocks_are_counted) {
    routine_bodies[0] = [] {
        native_count(5, 30);
        cpu_state.pc = 0x001010;
    };
    routine_bodies[1] = [] {
        // A routine is not cut short at the limit. The second one starts at cycle 30 and ends at
        // 1030, well past 100, and the loop stops only after it returns.
        native_count(2, 1000);
        cpu_state.pc = 0x001000;
    };
    init_routines({{0x001000, 0, routine<0>}, {0x001010, 0, routine<1>}});
    cpu_state.pc = 0x001000;
    run_cpu_until(100);
    EXPECT_EQ(cpu_state.native_block_total, 2u);
    // The sum of 5 and 2: native_count adds the instructions, while the dispatcher counts one
    // block for each routine call.
    EXPECT_EQ(cpu_state.native_instruction_total, 7u);
    EXPECT_EQ(cpu_state.instruction_count, 7u);
    EXPECT_EQ(cpu_state.interpreted_instruction_total, 0u);
    EXPECT_EQ(cpu_state.cycle_count, 1030);
    EXPECT_EQ(missed_entry_count, 0u);
}

TEST_F(dispatch, routine_runs_after_an_interrupt_entry_passed_the_limit) {
    int calls = 0;
    routine_bodies[0] = [&] {
        calls += 1;
        native_count(1, 8);
        cpu_state.pc = 0x002202;
    };
    init_routines({{0x002200, 0, routine<0>}});
    set_vector(cart, 26, 0x002200);
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = supervisor_sp;
    cpu_state.pc = 0x001000;
    // The entry moves the count from 90 to 134, past the limit of 100. The handler's routine still
    // runs once and brings it to 142, so the limit is not checked between entry and the first
    // routine.
    cpu_state.cycle_count = 90;
    cpu_state.pending_interrupts = 2;
    run_cpu_until(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cpu_state.cycle_count, 90 + 44 + 8);
    EXPECT_EQ(cpu_state.pc, 0x002202u);
}

TEST_F(dispatch, bank_rule_for_the_lowest_128k_of_the_window) {
    struct {
        uint32_t pc;
        // Below 0x220000 in the window a routine may run only with bank offset 0; from 0x220000 up
        // the offset does not matter. Both sides of the boundary are tried with offset 0x100000
        // and with 0.
        uint32_t bank_offset;
        bool native;
    } cases[] = {
        {0x21FFFE, 0x100000, false}, {0x220000, 0x100000, true},  {0x21FFFE, 0, true},
        {0x220000, 0, true},         {0x200000, 0x200000, false}, {0x2FFFFE, 0x300000, true},
    };
    for (const auto& c : cases) {
        reset_exec_state();
        // The request list of the kit has to start empty in each case, since its emptiness is what
        // shows that the native path was chosen.
        fake_kit_reset();
        memory_map_init(cart.config());
        int calls = 0;
        routine_bodies[0] = [&] {
            calls += 1;
            idle_to_limit();
        };
        init_routines({{c.pc, 0, routine<0>}});
        cpu_state.bank_offset = c.bank_offset;
        cpu_state.pc = c.pc;
        // One step costs 100 cycles against a limit of 50, so a barred address gives a single
        // interpreted instruction and a single missed entry.
        fake_kit_step = [] { return 100; }; // parks the interpreter where it is
        run_cpu_until(50);
        EXPECT_EQ(calls, c.native ? 1 : 0) << std::hex << c.pc << " bank " << c.bank_offset;
        EXPECT_EQ(fake_kit.execute_requests.empty(), c.native) << std::hex << c.pc;
        if (!c.native) {
            // The barred window address is a missed entry although a routine exists.
            ASSERT_EQ(missed_entry_count, 1u);
            EXPECT_EQ(missed_entries[0], c.pc);
        }
    }
}

TEST_F(dispatch, work_ram_code_is_stepped_until_the_first_routine) {
    int calls = 0;
    routine_bodies[0] = [&] {
        calls += 1;
        idle_to_limit();
    };
    init_routines({{0x000400, 0, routine<0>}, {0x100000, 0, routine<0>}}); // RAM has no slot
    cpu_state.pc = 0x100000;
    fake_kit_step = [] {
        // The path is 0x100000, 0x100002, 0x100004, then 0x000400, which makes three interpreted
        // instructions before the routine is found.
        fake_kit.pc = fake_kit.pc == 0x100004 ? 0x000400 : fake_kit.pc + 2;
        return 6;
    };
    run_cpu_until(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cpu_state.interpreted_instruction_total, 3u);
    // Step mode asks the kit for one cycle at a time. The kit finishes a whole instruction for it,
    // and the dispatcher can look up the new pc before the next one.
    EXPECT_EQ(fake_kit.execute_requests, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(missed_entry_count, 0u); // RAM is never listed; 0x000400 has its routine
    EXPECT_EQ(cpu_state.cycle_count, 1000);
}

TEST_F(dispatch, step_mode_records_jumps_but_not_short_forward_steps) {
    // The fake runs through this list of PCs, one per instruction.
    const std::vector<uint32_t> pcs = {0x001002, 0x00100C, 0x001018, 0x001010, 0x001010,
                                       0x00101A, 0x100000, 0x000FF0, 0x000FFA};
    size_t next = 0;
    fake_kit_step = [&] {
        fake_kit.pc = pcs[next++];
        // The stop comes with the last listed pc, so the step is not called again with next beyond
        // the end of the list; the dispatcher idles the remaining cycles.
        if (next == pcs.size()) fake_kit.stop_state = 1;
        return 4;
    };
    cpu_state.pc = 0x001000;
    run_cpu_until(10000);
    // +2 and +10 are the same stretch; +12, a step back, the RAM address
    // (no slot) and the ROM address after it are jumps.
    const std::vector<uint32_t> expected = {0x001000, 0x001018, 0x001010, 0x000FF0};
    ASSERT_EQ(missed_entry_count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(missed_entries[i], expected[i]) << i;
    EXPECT_EQ(cpu_state.interpreted_instruction_total, pcs.size());
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.cycle_count, 10000);
}

TEST_F(dispatch, step_mode_credits_the_profile_per_stretch) {
    routine_bodies[0] = [] {
        native_count(1, 4);
        cpu_state.pc = 0x003000;
    };
    init_routines({{0x001008, 0, routine<0>}});
    cpu_state.pc = 0x001000;
    fake_kit_step = [] {
        fake_kit.pc += 2;
        return 4;
    };
    // Four steps take 16 cycles and the routine at 0x001008 takes 4, which gives 20. Two more
    // steps reach 28, the second starting at 24, still below 26.
    run_cpu_until(26);
    // 0x001000: four instructions up to the routine; 0x003000: the rest.
    uint64_t at_1000 = 0, at_3000 = 0;
    // Summing over the whole table keeps this check independent of the slot an address falls into.
    for (const auto& slot : interpret_profile) {
        if (slot.address == 0x001000) at_1000 += slot.instructions;
        if (slot.address == 0x003000) at_3000 += slot.instructions;
    }
    EXPECT_EQ(at_1000, 4u);
    EXPECT_EQ(at_3000, 2u);
    EXPECT_EQ(cpu_state.interpreted_instruction_total, 6u);
    EXPECT_EQ(cpu_state.native_block_total, 1u);
}

TEST_F(dispatch, stretch_that_starts_past_the_limit_runs_nothing_but_is_recorded) {
    set_vector(cart, 26, 0x002200);
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = supervisor_sp;
    cpu_state.pc = 0x001000;
    cpu_state.cycle_count = 90;
    // Level 2 is taken at cycle 90, so the interpreted stretch at 0x002200 would begin at cycle
    // 134. No instruction is run, yet the address is entered in both the missed list and the
    // profile.
    cpu_state.pending_interrupts = 2;
    run_cpu_until(100); // the entry's 44 cycles pass the limit
    EXPECT_TRUE(fake_kit.execute_requests.empty());
    ASSERT_EQ(missed_entry_count, 1u);
    EXPECT_EQ(missed_entries[0], 0x002200u);
    // Repeats the profile's slot choice, so a change of that hash or of the table size must be
    // made here too. For 0x002200 it gives slot 0x200.
    const uint32_t index = (0x002200u * 2481u) & 0xFFF;
    EXPECT_EQ(interpret_profile[index].address, 0x002200u);
    EXPECT_EQ(interpret_profile[index].instructions, 0u);
    EXPECT_EQ(cpu_state.pc, 0x002200u);
}

TEST_F(dispatch, interpreter_only_mode_runs_chunks_and_counts_nothing) {
    int calls = 0;
    routine_bodies[0] = [&] { calls += 1; };
    init_routines({{0x001000, 0, routine<0>}}, 1);
    EXPECT_EQ(interpreter_only, 1);
    cpu_state.pc = 0x001000;
    run_cpu_until(250000);
    EXPECT_EQ(calls, 0); // the table is filled, but never used
    EXPECT_EQ(*native_slot_for(0x001000), routine<0>);
    // Chunks are capped at 100000 cycles, and the last asks for just the remainder of the limit.
    EXPECT_EQ(fake_kit.execute_requests, (std::vector<int>{100000, 100000, 50000}));
    EXPECT_EQ(cpu_state.cycle_count, 250000);
    EXPECT_EQ(cpu_state.interpreted_instruction_total, 0u);
    EXPECT_EQ(cpu_state.native_block_total, 0u);
    EXPECT_EQ(missed_entry_count, 0u);
    for (const auto& slot : interpret_profile) EXPECT_EQ(slot.instructions, 0u);
    // The default step moves two bytes in 4 cycles, so 250000 cycles are 62500 instructions and
    // 125000 bytes.
    EXPECT_EQ(cpu_state.pc, 0x001000u + 2 * 250000 / 4);
}

TEST_F(dispatch, interpreter_only_chunks_end_at_a_stop) {
    init_routines({}, 1);
    cpu_state.pc = 0x001000;
    int steps = 0;
    fake_kit_step = [&] {
        steps += 1;
        fake_kit.pc += 4;
        // The third step stops the CPU after 12 cycles and 12 bytes, which ends the first chunk; a
        // stopped CPU gets no second one.
        if (steps == 3) fake_kit.stop_state = 1;
        return 4;
    };
    run_cpu_until(300000);
    EXPECT_EQ(fake_kit.execute_requests, (std::vector<int>{100000}));
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.cycle_count, 300000); // the dispatcher idles the rest
    EXPECT_EQ(cpu_state.pc, 0x00100Cu);
}

TEST_F(dispatch, lowered_limit_ends_an_interpreter_chunk_after_the_instruction) {
    init_routines({}, 1);
    cpu_state.pc = 0x001000;
    int steps = 0;
    fake_kit_step = [&] {
        steps += 1;
        fake_kit.pc += 2;
        // A device reached by this instruction arms a deadline.
        if (steps == 10) lower_cycle_limit(cpu_state.cycle_count + 7);
        return 4;
    };
    run_cpu_until(1000000);
    EXPECT_EQ(fake_kit.end_timeslice_calls, 1);
    EXPECT_EQ(fake_kit.execute_requests, (std::vector<int>{100000}));
    EXPECT_EQ(cpu_state.cycle_limit, 7);
    // Ending the timeslice lets the tenth instruction finish, so ten steps of 4 cycles are
    // charged. As 40 is past the limit of 7, no further chunk is requested.
    EXPECT_EQ(cpu_state.cycle_count, 40);
}

TEST_F(dispatch, lower_cycle_limit_only_lowers) {
    cpu_state.cycle_limit = 500;
    // An equal or higher value leaves the limit alone and does not disturb the kit.
    lower_cycle_limit(500);
    lower_cycle_limit(900);
    EXPECT_EQ(cpu_state.cycle_limit, 500);
    EXPECT_EQ(fake_kit.end_timeslice_calls, 0);
    lower_cycle_limit(300); // native code running: no kit call
    EXPECT_EQ(cpu_state.cycle_limit, 300);
    EXPECT_EQ(fake_kit.end_timeslice_calls, 0);
    // While the kit runs it works through its own cycle budget and does not look at cycle_limit,
    // so a lower limit must also end its timeslice.
    interpreter_active = 1;
    lower_cycle_limit(200);
    EXPECT_EQ(cpu_state.cycle_limit, 200);
    EXPECT_EQ(fake_kit.end_timeslice_calls, 1);
    lower_cycle_limit(250);
    EXPECT_EQ(fake_kit.end_timeslice_calls, 1);
}

TEST_F(dispatch, native_routine_lowering_the_limit_ends_the_slice) {
    routine_bodies[0] = [] {
        native_count(1, 10);
        // The routine lowers the limit to its own count of 10 after charging its cycles. As it
        // jumps back to itself, it would otherwise run until cycle 1000.
        lower_cycle_limit(cpu_state.cycle_count);
        cpu_state.pc = 0x001000;
    };
    init_routines({{0x001000, 0, routine<0>}});
    cpu_state.pc = 0x001000;
    run_cpu_until(1000);
    EXPECT_EQ(cpu_state.cycle_count, 10);
    EXPECT_EQ(cpu_state.native_block_total, 1u);
}

TEST_F(dispatch, kit_takes_a_pending_interrupt_once_code_lowers_the_mask) {
    cpu_state.s_flag = 1;
    cpu_state.int_mask = 7;
    cpu_state.a_regs[7] = supervisor_sp;
    cpu_state.pending_interrupts = 2;
    cpu_state.pc = 0x001000;
    set_vector(cart, 26, 0x003000);
    int steps = 0;
    fake_kit_step = [&] {
        steps += 1;
        // Sets the register inside the kit, as an interpreted instruction would, so the mask falls
        // from 7 to 0 without the dispatcher taking part.
        if (steps == 2) fake_kit.sr = 0x2000; // ANDI #$F8FF,SR
        fake_kit.pc += 2;
        // The new mask of 2 holds back the still pending level 2, so the stop lasts and the pc
        // stays at 0x003004, two steps into the handler.
        if (steps == 4) fake_kit.stop_state = 1;
        return 4;
    };
    run_cpu_until(1000);
    // The kit is told the level although mask 7 blocks it; otherwise it could not react when the
    // mask drops.
    EXPECT_EQ(fake_kit.irq_levels.front(), 2u);
    // The fake adds to this list only when it takes an interrupt itself, so an entry made by the
    // dispatcher would leave it empty.
    EXPECT_EQ(fake_kit.interrupts_taken, (std::vector<unsigned>{2}));
    EXPECT_EQ(cpu_state.int_mask, 2);
    EXPECT_EQ(stacked_long(supervisor_sp - 4), 0x001004u); // taken before the third instruction
    EXPECT_EQ(cpu_state.pc, 0x003004u);
}

TEST_F(dispatch, acknowledge_inside_an_interpreted_write_reaches_the_kit) {
    on_video_reg_write = [](uint32_t address, uint16_t value) {
        // The bits written clear pending levels: 3 & ~2 leaves 1. The sync then hands the new
        // highest level to the kit while the instruction is still under way.
        if (address == 0x3C000C) cpu_state.pending_interrupts &= static_cast<uint8_t>(~value);
        sync_interpreter_irq();
    };
    // Mask 7 keeps both levels from being taken, so the test sees nothing but the levels passed
    // on.
    cpu_state.int_mask = 7;
    cpu_state.s_flag = 1;
    cpu_state.pending_interrupts = 3;
    cpu_state.pc = 0x001000;
    fake_kit_step = [] {
        // The write goes through the kit's own memory callback, the way an interpreted instruction
        // reaches a device.
        m68k_write_memory_16(0x3C000C, 2); // acknowledge level 2
        fake_kit.pc += 4;
        fake_kit.stop_state = 1;
        return 12;
    };
    run_cpu_until(100);
    EXPECT_EQ(cpu_state.pending_interrupts, 1);
    // Level 2 is passed on before the instruction, level 1 from inside its write; the stop
    // prevents a second instruction from adding more entries.
    EXPECT_EQ(fake_kit.irq_levels, (std::vector<unsigned>{2, 1}));
}

TEST_F(dispatch, verify_mode_wraps_every_native_call) {
    routine_bodies[0] = [] {
        native_count(1, 4);
        cpu_state.pc = 0x001002;
    };
    routine_bodies[1] = [] {
        native_count(1, 500);
        cpu_state.pc = 0x001004;
    };
    init_routines({{0x001000, 0, routine<0>}, {0x001002, 0, routine<1>}});
    // Turned on after the tables are filled, so both native calls of the run are checked.
    set_verify_enabled(1);
    EXPECT_EQ(verify_enabled, 1);
    cpu_state.pc = 0x001000;
    testing::internal::CaptureStderr();
    run_cpu_until(100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(verify_block_total, 2u);
    EXPECT_EQ(verify_mismatch_total, 0u);
    EXPECT_EQ(cpu_state.native_block_total, 2u);
    EXPECT_EQ(cpu_state.native_instruction_total, 2u);
    // The charges are 4 + 500, once for each routine, so the checking adds no cycles, blocks or
    // instructions to the normal totals.
    EXPECT_EQ(cpu_state.cycle_count, 504);
}

TEST_F(dispatch, exec_init_fills_the_tables) {
    routine_bodies[0] = [] {};
    routine_bodies[1] = [] {};
    init_routines({{0x000800, 0, routine<0>},
                   {0x100000, 0, routine<0>}, // work RAM: skipped
                   {0xC00000, 0, routine<0>},
                   {0xC20000, 0, routine<1>}}); // a mirror: takes the same slot
    // The fixture's set-up already initialised the core once, and the call above is the second
    // time.
    EXPECT_EQ(fake_kit.init_calls, 2);
    EXPECT_EQ(fake_kit.cpu_type, static_cast<unsigned>(M68K_CPU_TYPE_68000));
    EXPECT_EQ(*native_slot_for(0x000800), routine<0>);
    // Slots are chosen by address >> 1, so an odd address shares the slot of the even one below
    // it.
    EXPECT_EQ(*native_slot_for(0x000801), routine<0>);
    EXPECT_EQ(native_slot_for(0x100000), nullptr);
    // 0xC20000 mirrors 0xC00000, and the later row overwrites the earlier, so routine 1 is found
    // here and at the mirror 0xC40000.
    EXPECT_EQ(*native_slot_for(0xC00000), routine<1>);
    EXPECT_EQ(*native_slot_for(0xC40000), routine<1>);
    // A slot that holds null means no routine at this address, while a null slot pointer, as for
    // 0x100000, means the area has no slots.
    EXPECT_EQ(*native_slot_for(0x000802), nullptr);
}

TEST_F(dispatch, empty_entry_table_interprets_everything) {
    init_routines({});
    // Asserting stops at the first filled slot, where a plain expectation could report over half a
    // million failures.
    for (uint32_t a = 0; a < 0x100000; a += 2) ASSERT_EQ(native_table_low[a >> 1], nullptr);
    for (uint32_t i = 0; i < native_banked_slots; ++i) ASSERT_EQ(native_table_banked[i], nullptr);
    for (uint32_t i = 0; i < native_system_slots; ++i) ASSERT_EQ(native_table_system[i], nullptr);
    cpu_state.pc = 0xC00400;
    fake_kit_step = [] {
        fake_kit.pc += 2;
        return 10;
    };
    run_cpu_until(100);
    EXPECT_EQ(cpu_state.interpreted_instruction_total, 10u);
    EXPECT_EQ(cpu_state.native_block_total, 0u);
}

TEST(native_slot_for, maps_each_code_area) {
    struct {
        uint32_t address;
        // Null marks an area without slots. In the system area the address repeats every 0x20000
        // bytes, so 0xC4044A comes down to offset 0x44A and slot 0x225.
        native_routine* slot;
    } cases[] = {
        {0x000000, &native_table_low[0]},
        {0x000801, &native_table_low[0x400]},
        {0x0FFFFE, &native_table_low[0x7FFFF]},
        {0xFF000800, &native_table_low[0x400]}, // bits 24-31 ignored
        {0x100000, nullptr},
        {0x1FFFFE, nullptr},
        {0x200000, &native_table_banked[0]},
        {0x21FFFF, &native_table_banked[0xFFFF]},
        {0x2FFFFE, &native_table_banked[0x7FFFF]},
        {0x300000, nullptr},
        {0x3C0000, nullptr},
        {0x400000, nullptr},
        {0xBFFFFE, nullptr},
        {0xC00000, &native_table_system[0]},
        {0xC1FFFE, &native_table_system[0xFFFF]},
        {0xC20000, &native_table_system[0]},
        {0xC4044A, &native_table_system[0x225]},
        {0xCFFFFE, &native_table_system[0xFFFF]},
        {0xD00000, nullptr},
        {0xFFFFFE, nullptr},
    };
    // Compares slot addresses and not their contents, so the tables need not be set up first.
    for (const auto& c : cases) EXPECT_EQ(native_slot_for(c.address), c.slot) << std::hex << c.address;
}

} // namespace
