// Hand-written routines in the generated form, registered through an entry
// table and run by the dispatch loop over routine_program.s: the run must
// end as an interpreter-only run does, count the same instructions and
// cycles, pass verify mode, and a wrong routine must be reported.
#include <gtest/gtest.h>

#include <cstdio>

#include "../exec/exec_fixture.h"
#include "generated/support_functions.h"
#include "program_routines.h"

namespace {

constexpr int64_t slice = 50; // short slices, so the loops exit at their budget checks
constexpr int64_t run_length = 4000;
constexpr int64_t native_divide_saving = 4;        // the native zero divide costs 4 cycles less
constexpr uint32_t last_device_address = 0x400030; // MOVE.W D0,$400030 before the STOP

enum class run_mode { interpreter_only, step, native, verified };

struct program_run {
    cpu_registers registers;
    std::vector<uint8_t> ram;
    std::vector<device_call> calls;
    std::vector<int64_t> call_cycles; // cycle_count as each device call saw it
    int64_t cycle_count;
    int64_t stop_cycle = -1; // cycle_count as the program reaches its STOP, before the CPU idles in it
    uint64_t native_instructions, native_blocks, interpreted;
    std::vector<uint32_t> missed;
    std::string diagnostics;
};

class routine_contract : public ::testing::Test {
  protected:
    test_cart cart{0x100000};

    void SetUp() override {
        const std::vector<uint8_t> image = read_file_bytes(ROUTINE_PROGRAM_BIN);
        ASSERT_GT(image.size(), program_level1) << ROUTINE_PROGRAM_BIN;
        load_program_image(cart, image);
        reset_exec_state();
        memory_map_init(cart.config());
    }

    program_run run(run_mode mode, void (*main)() = main_routine) {
        reset_exec_state();
        memory_map_init(cart.config());
        const bool with_routines = mode == run_mode::native || mode == run_mode::verified;
        const std::vector<native_entry> rows =
            with_routines ? program_entry_table(main) : std::vector<native_entry>{};
        exec_init(rows.data(), rows.size(), mode == run_mode::interpreter_only);
        set_verify_enabled(mode == run_mode::verified);
        program_run result;
        acknowledge_interrupts_on_video_write();
        // The program's last device access ends the slice, as a device that
        // arms a timer would: the run pauses with pc at the STOP, so the
        // cycles counted up to it can be seen before the idle fills the slice.
        on_device_call = [&](const device_call& call) {
            result.call_cycles.push_back(cpu_state.cycle_count);
            if (call.address == last_device_address) lower_cycle_limit(cpu_state.cycle_count);
        };
        testing::internal::CaptureStderr();
        cpu_reset();
        cpu_state.pending_interrupts = 1; // held back by the mask until ANDI to SR
        for (int64_t limit = slice; limit <= run_length; limit += slice) {
            run_cpu_until(limit);
            if (result.stop_cycle < 0 && cpu_state.pc == program_final_stop && !cpu_state.stopped)
                result.stop_cycle = cpu_state.cycle_count;
        }
        if (mode == run_mode::verified) print_exec_stats();
        result.diagnostics = testing::internal::GetCapturedStderr();
        on_device_call = nullptr; // it points into this run's result
        result.registers = cpu_registers_snapshot();
        result.ram.assign(work_ram, work_ram + sizeof work_ram);
        result.calls = device_calls;
        result.cycle_count = cpu_state.cycle_count;
        result.native_instructions = cpu_state.native_instruction_total;
        result.native_blocks = cpu_state.native_block_total;
        result.interpreted = cpu_state.interpreted_instruction_total;
        result.missed.assign(missed_entries, missed_entries + missed_entry_count);
        return result;
    }
};

void expect_same_end(const program_run& reference, const program_run& other, const char* label) {
    expect_same_registers(reference.registers, other.registers, label);
    EXPECT_EQ(other.ram, reference.ram) << label;
    EXPECT_EQ(other.calls, reference.calls) << label;
    EXPECT_EQ(other.cycle_count, reference.cycle_count) << label;
    EXPECT_GT(other.stop_cycle, 0) << label << ": the run never paused at its STOP";
}

// The words at the addresses that the routines serve are the instructions
// that the routines translate.
TEST_F(routine_contract, program_holds_the_translated_instructions) {
    const std::pair<uint32_t, uint16_t> words[] = {
        {program_start, 0x41F9},        // LEA abs.L,A0
        {program_fill, 0x20C1},         // MOVE.L D1,(A0)+
        {program_fill + 8, 0x4EBA},     // JSR d16(PC)
        {program_after_arith, 0x2303},  // MOVE.L D3,-(A1)
        {program_after_divide, 0x027C}, // ANDI #imm,SR
        {program_wait, 0x60FE},         // BRA.S *
        {program_resume, 0x33C4},       // MOVE.W D4,abs.L
        {program_final_stop, 0x4E72},   // STOP
        {program_arith, 0x363C},        // MOVE.W #imm,D3
        {program_bcd_loop, 0xC70A},     // ABCD -(A2),-(A3)
        {program_zero_divide, 0x5279},  // ADDQ.W #1,abs.L
        {program_level1, 0x5281},       // ADDQ.L #1,D1
        {program_level1 + 10, 0x2F7C},  // MOVE.L #imm,d16(A7)
    };
    for (const auto& [address, word] : words)
        EXPECT_EQ(cart.program_word(address), word) << std::hex << address;
}

TEST_F(routine_contract, native_run_ends_like_the_interpreter) {
    const program_run reference = run(run_mode::interpreter_only);
    const cpu_registers& r = reference.registers;
    EXPECT_EQ(r.pc, program_final_stop + 4);
    EXPECT_EQ(r.stopped, 1);
    EXPECT_EQ(r.int_mask, 7);
    EXPECT_EQ(r.d_regs[1], 257u);        // eight doublings, then the level-1 handler
    EXPECT_EQ(r.d_regs[4], 0xFFFFFFFDu); // -7 / 2, then the zero divide left it alone
    EXPECT_EQ(r.d_regs[5], 0u);
    EXPECT_EQ(r.a_regs[1], 0x100100u - 12);
    EXPECT_EQ(ram_long(reference.ram, 0x0000FC), r.d_regs[3]);
    EXPECT_EQ(ram_long(reference.ram, 0x0000F8), r.d_regs[7]);
    EXPECT_EQ(ram_long(reference.ram, 0x0000F4), 0x1000F8u);        // MOVE.L A1,-(A1) stores the old A1
    EXPECT_EQ(reference.ram[0x300] << 8 | reference.ram[0x301], 1); // the zero-divide handler
    EXPECT_EQ(cpu_state.pending_interrupts, 0);
    ASSERT_EQ(reference.calls.size(), 5u);
    EXPECT_EQ(reference.calls[2], (device_call{"video_reg_write", 0x3C000C, 1}));

    const program_run steps = run(run_mode::step);
    expect_same_end(reference, steps, "step mode");

    const program_run native = run(run_mode::native);
    expect_same_end(reference, native, "native");
    // Only the STOP runs in the interpreter, and it is the only missed entry.
    EXPECT_EQ(native.interpreted, 1u);
    EXPECT_EQ(native.missed, std::vector<uint32_t>{program_final_stop});
    EXPECT_EQ(native.native_instructions + native.interpreted, steps.interpreted);
    // Seven calls without budget exits; the 50-cycle slices add more.
    EXPECT_GT(native.native_blocks, 7u);

    // A device sees the cycles of the instruction that reaches it counted
    // natively, not yet when interpreted; the native zero divide costs 4
    // cycles less than the interpreter's.
    const int64_t d = native_divide_saving;
    const int64_t instruction_cost[] = {20, 20, 20 - d, 16 - d, 16 - d};
    ASSERT_EQ(native.call_cycles.size(), 5u);
    ASSERT_EQ(steps.call_cycles.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(native.call_cycles[k] - steps.call_cycles[k], instruction_cost[k]) << "device call " << k;
    // The whole count up to the STOP, which the idle in it hides at the end.
    // The step run takes the interrupt when the dispatcher does; the
    // interpreter-only run takes it a pass of the wait loop later.
    EXPECT_EQ(native.stop_cycle, steps.stop_cycle - d);
}

// Cycles a routine counts after its last device access reach no device and
// vanish in the STOP's idle; only the count at the STOP shows them.
TEST_F(routine_contract, stop_cycle_shows_cycles_counted_after_the_last_device_access) {
    const program_run native = run(run_mode::native);
    const program_run late = run(run_mode::native, main_routine_late_cycles);
    EXPECT_EQ(late.calls, native.calls);
    EXPECT_EQ(late.call_cycles, native.call_cycles);
    EXPECT_EQ(late.cycle_count, native.cycle_count);
    EXPECT_EQ(late.stop_cycle, native.stop_cycle + 500);
}

TEST_F(routine_contract, verify_mode_finds_no_mismatch) {
    const program_run reference = run(run_mode::interpreter_only);
    const program_run verified = run(run_mode::verified);
    expect_same_end(reference, verified, "verify mode");
    EXPECT_EQ(verify_mismatch_total, 0u);
    EXPECT_EQ(verified.diagnostics.find("MISMATCH"), std::string::npos) << verified.diagnostics;
    char totals[80];
    std::snprintf(totals, sizeof totals, "[verify] %llu blocks checked, 0 mismatches\n",
                  static_cast<unsigned long long>(verified.native_blocks));
    EXPECT_NE(verified.diagnostics.find(totals), std::string::npos) << verified.diagnostics;
}

TEST_F(routine_contract, verify_mode_reports_a_long_written_high_word_first) {
    const program_run reference = run(run_mode::interpreter_only);
    const program_run verified = run(run_mode::verified, main_routine_high_word_first);
    EXPECT_GE(verify_mismatch_total, 1u);
    const uint32_t d3 = reference.registers.d_regs[3];
    char bus[160];
    std::snprintf(bus, sizeof bus,
                  "[verify] MISMATCH in block entered at $00041C (5 instructions)\n"
                  "  bus: interpreter write16 $1000FE=%X where native did write16 $1000FC=%X\n",
                  d3 & 0xFFFF, d3 >> 16);
    EXPECT_NE(verified.diagnostics.find(bus), std::string::npos) << verified.diagnostics;
}

// X and C together, and each alone, so that a comparison that leaves out
// either flag misses a case.
TEST_F(routine_contract, verify_mode_reports_a_wrong_flag) {
    const struct {
        void (*main)();
        const char* sr_line;
    } cases[] = {
        {main_routine_wrong_carry, "  SR native 2711 interp 2700 (XNZVC)\n"},
        {main_routine_x_alone, "  SR native 2710 interp 2700 (XNZVC)\n"},
        {main_routine_c_alone, "  SR native 2701 interp 2700 (XNZVC)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sr_line);
        const program_run verified = run(run_mode::verified, c.main);
        EXPECT_GE(verify_mismatch_total, 1u);
        EXPECT_NE(
            verified.diagnostics.find("[verify] MISMATCH in block entered at $000400 (7 instructions)\n" +
                                      std::string(c.sr_line)),
            std::string::npos)
            << verified.diagnostics;
    }
}

// Entered past its limit, the fill loop still makes one pass, then exits at
// its DBF with the branch counted and pc at the loop head.
TEST_F(routine_contract, loop_exits_at_the_budget_check_and_resumes) {
    cpu_state.pc = program_fill;
    cpu_state.a_regs[0] = 0x100000;
    cpu_state.a_regs[7] = 0x10F000;
    cpu_state.d_regs[1] = 1;
    cpu_state.d_regs[2] = 0x12340003;
    cpu_state.cycle_count = 1000;
    cpu_state.cycle_limit = 900;
    main_routine();
    EXPECT_EQ(cpu_state.pc, program_fill);
    EXPECT_EQ(cpu_state.instruction_count, 3u);
    EXPECT_EQ(cpu_state.cycle_count, 1000 + 12 + 8 + 10);
    EXPECT_EQ(cpu_state.d_regs[2], 0x12340002u);
    EXPECT_EQ(cpu_state.a_regs[0], 0x100004u);
    EXPECT_EQ(page_read32(0x100000), 1u);

    // With budget left it runs the loop out and leaves through the JSR.
    cpu_state.cycle_limit = 100000;
    main_routine();
    EXPECT_EQ(cpu_state.pc, program_arith);
    EXPECT_EQ(cpu_state.instruction_count, 3u + 9 + 1);
    EXPECT_EQ(cpu_state.cycle_count, 1030 + 30 + 30 + 34 + 18);
    EXPECT_EQ(cpu_state.d_regs[2], 0x1234FFFFu);
    EXPECT_EQ(cpu_state.d_regs[1], 16u);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10F000u - 4);
    EXPECT_EQ(page_read32(0x10F000 - 4), program_after_arith);
}

// BRA.S * checks the budget after every pass: one cycle short of the limit
// it makes one pass and ends 9 past it, 30 short it ends on it after three,
// and at the limit it still makes its one pass.
TEST_F(routine_contract, tightest_loop_stops_within_one_pass_of_the_limit) {
    const struct {
        int64_t short_by;
        uint64_t passes;
        int64_t past_limit;
    } cases[] = {{1, 1, 9}, {30, 3, 0}, {0, 1, 10}};
    for (const auto& c : cases) {
        cpu_state.pc = program_wait;
        cpu_state.instruction_count = 0;
        cpu_state.cycle_limit = 5000;
        cpu_state.cycle_count = 5000 - c.short_by;
        main_routine();
        EXPECT_EQ(cpu_state.pc, program_wait) << c.short_by;
        EXPECT_EQ(cpu_state.instruction_count, c.passes) << c.short_by;
        EXPECT_EQ(cpu_state.cycle_count, 5000 + c.past_limit) << c.short_by;
    }
}

// A zero divisor: the DIVS is counted, then raise_exception adds its 34 and
// stacks the next address; D4 and the flags stay as they were.
TEST_F(routine_contract, zero_divide_goes_through_raise_exception) {
    cpu_state.pc = program_after_arith;
    cpu_state.s_flag = 1;
    cpu_state.int_mask = 7;
    cpu_state.a_regs[1] = 0x100100;
    cpu_state.a_regs[7] = 0x10F000;
    cpu_state.d_regs[5] = 0;
    main_routine();
    EXPECT_EQ(cpu_state.pc, program_zero_divide);
    EXPECT_EQ(cpu_state.instruction_count, 5u);
    EXPECT_EQ(cpu_state.cycle_count, 12 + 12 + 4 + 162 + 158 + 34);
    EXPECT_EQ(cpu_state.d_regs[4], 0xFFFFFFFDu);
    EXPECT_EQ(cpu_state.n_flag, 1);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10F000u - 6);
    EXPECT_EQ(page_read32(0x10F000 - 4), program_after_divide);
    EXPECT_EQ(page_read16(0x10F000 - 6), 0x2708);
}

using routine_contract_death = routine_contract;

TEST_F(routine_contract_death, routine_entered_where_it_has_no_entry_aborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cpu_state.pc = program_start + 2;
    EXPECT_DEATH(main_routine(),
                 "^fatal: recompiled routine entered at \\$000402, which it does not contain\n");
    cpu_state.pc = program_bcd_loop + 2;
    EXPECT_DEATH(arith_routine(), "entered at \\$000534, which it does not contain");
}

// The dispatcher's look-up ignores bit 0 and bits 24-31; the routine's own
// check does not.
TEST_F(routine_contract_death, dispatcher_reaches_the_routine_with_an_address_it_does_not_serve) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<native_entry> rows = program_entry_table();
    exec_init(rows.data(), rows.size(), 0);
    cpu_state.int_mask = 7;
    cpu_state.pc = program_resume + 1;
    EXPECT_DEATH(run_cpu_until(1000), "entered at \\$00042F, which it does not contain");
    cpu_state.pc = 0x01000000 | program_zero_divide;
    EXPECT_DEATH(run_cpu_until(1000), "entered at \\$1000600, which it does not contain");
}

} // namespace
