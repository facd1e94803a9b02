// The dispatch loop and the interpreter bridge with the real interpreter kit:
// a 68000 program run from reset through interrupts, TRAP, exceptions and
// STOP in interpreter-only mode, in step mode, with a native routine and in
// verify mode; and the kit-level edge cases of the bridge and callbacks.
#include <gtest/gtest.h>

#include "exec_fixture.h"
#include "kits/m68k/m68k.h"

namespace {

constexpr uint32_t sum_address = 0x000600; // the program's subroutine
// STOP takes four bytes, an opcode and its new SR, and leaves the PC behind them. The two waiting
// points are therefore STOP instructions at 0x00040E and 0x00064A.
constexpr uint32_t after_first_stop = 0x000412;
constexpr uint32_t after_final_stop = 0x00064E;

// A native routine for `sum`, in the form of generated code.
template <bool faulty> void native_sum() {
    // Adds 9 + 8 + ... + 0 = 45 in ten passes. The counts add up to 2 + 10 + 10 + 1 = 23
    // instructions and 8 + 80 + 90 + 14 + 16 = 208 cycles; they must match the interpreted code,
    // since the tests compare both.
    cpu_state_record& s = cpu_state;
    // The routine has a single entry point, so being called at another PC is fatal.
    if (s.pc != sum_address) fatal_bad_entry(s.pc);
    s.d_regs[5] = 9; // MOVEQ #9,D5
    s.d_regs[6] = 0; // MOVEQ #0,D6
    s.n_flag = s.v_flag = s.c_flag = 0;
    s.z_flag = 1;
    native_count(2, 8);
    for (;;) {
        const uint32_t a = s.d_regs[5], b = s.d_regs[6], r = a + b; // ADD.L D5,D6
        s.d_regs[6] = r;
        s.n_flag = r >> 31;
        s.z_flag = r == 0;
        // Overflow means both operands have the same sign and the result has the other one.
        s.v_flag = ((~(a ^ b) & (a ^ r)) >> 31) & 1;
        // An unsigned sum smaller than one of its operands has wrapped, which is the carry; ADD
        // copies it to X as well.
        s.c_flag = s.x_flag = r < a;
        // The faulty variant differs only in V, which DBF and RTS leave alone, so the wrong flag
        // is still set when the routine returns.
        if (faulty) s.v_flag = 1;
        native_count(1, 8);
        // DBF counts in the low word only and ends when it passes zero to 0xFFFF, so the high word
        // of D5 is kept and the register finishes as 0x0000FFFF.
        const uint16_t counter = static_cast<uint16_t>(s.d_regs[5] - 1); // DBF D5
        s.d_regs[5] = (s.d_regs[5] & 0xFFFF0000) | counter;
        if (counter != 0xFFFF) {
            native_count(1, 10);
            continue;
        }
        native_count(1, 14);
        break;
    }
    native_count(1, 16); // RTS
    // The return address is read before the stack pointer moves past it.
    s.pc = cpu_read32(s.a_regs[7]);
    s.a_regs[7] += 4;
}

// What one run leaves behind, copied out of the globals because the next run resets them.
struct program_run {
    cpu_registers registers;
    std::vector<uint8_t> data; // 0x100000-0x100FFF, below the stacks
    int64_t cycle_count;
    uint64_t interpreted, native_instructions, native_blocks;
    std::vector<uint32_t> missed;
    std::string diagnostics;
};

class kit_program : public ::testing::Test {
  protected:
    test_cart cart{0x100000};
    void SetUp() override {
        const std::vector<uint8_t> image = read_file_bytes(EXEC_PROGRAM_BIN);
        // The image must reach past the subroutine at 0x600. A fatal failure in SetUp also keeps
        // the test body from running.
        ASSERT_GT(image.size(), 0x600u) << EXEC_PROGRAM_BIN;
        load_program_image(cart, image);
    }

    // Runs the program from reset in two stretches of 20000 cycles, with interrupts raised before
    // each. It sets up the whole state anew, so one test can call it several times and compare the
    // results.
    program_run run(int32_t interpreter_only_flag, std::vector<native_entry> rows, int32_t verify = 0) {
        reset_exec_state();
        memory_map_init(cart.config());
        exec_init(rows.data(), rows.size(), interpreter_only_flag);
        set_verify_enabled(verify);
        acknowledge_interrupts_on_video_write();
        // Everything printed from here until the capture is collected below ends up in the
        // diagnostics, including the statistics, which must therefore be printed first.
        testing::internal::CaptureStderr();
        memory_map_reset();
        cpu_reset();
        // Bit 2 is level 3. It is pending from the start and has to be acknowledged by the time
        // the first STOP is reached.
        cpu_state.pending_interrupts = 4;
        run_cpu_until(20000);
        EXPECT_EQ(cpu_state.stopped, 1);
        EXPECT_EQ(cpu_state.pc, after_first_stop);
        EXPECT_EQ(cpu_state.pending_interrupts, 0); // level 3 acknowledged
        // A stopped CPU lets time pass up to the limit, so the count is exact and does not depend
        // on where the last instruction ended.
        EXPECT_EQ(cpu_state.cycle_count, 20000);
        // Interrupts arrive while the CPU waits: level 2 first, then level 1.
        cpu_state.pending_interrupts = 3;
        run_cpu_until(40000);
        if (verify) print_exec_stats();
        program_run result;
        result.diagnostics = testing::internal::GetCapturedStderr();
        result.registers = cpu_registers_snapshot();
        result.data.assign(work_ram, work_ram + 0x1000);
        result.cycle_count = cpu_state.cycle_count;
        result.interpreted = cpu_state.interpreted_instruction_total;
        result.native_instructions = cpu_state.native_instruction_total;
        result.native_blocks = cpu_state.native_block_total;
        result.missed.assign(missed_entries, missed_entries + missed_entry_count);
        return result;
    }
};

bool listed(const std::vector<uint32_t>& missed, uint32_t address) {
    return std::find(missed.begin(), missed.end(), address) != missed.end();
}

// Compares only what must not depend on the mode: registers, RAM and cycles. Instruction counts
// and missed entries differ by design and are checked separately.
void expect_same_state(const program_run& a, const program_run& b, const char* label) {
    expect_same_registers(a.registers, b.registers, label);
    EXPECT_EQ(a.data, b.data) << label;
    EXPECT_EQ(a.cycle_count, b.cycle_count) << label;
}

TEST_F(kit_program, runs_from_reset_the_same_in_every_mode) {
    const program_run chunks = run(1, {});
    const cpu_registers& r = chunks.registers;
    EXPECT_EQ(r.pc, after_final_stop);
    EXPECT_EQ(r.stopped, 1);
    EXPECT_EQ(r.d_regs[0], 0x12340001u); // one level-2 interrupt counted in RAM
    EXPECT_EQ(r.d_regs[1], 1u);          // one level-1 interrupt
    EXPECT_EQ(r.d_regs[2], 1u);          // TRAP #0
    EXPECT_EQ(r.d_regs[3], 7u);          // a zero divide leaves the dividend
    EXPECT_EQ(r.d_regs[4], 1u);          // the zero-divide handler
    EXPECT_EQ(r.d_regs[5], 0xFFFFu);
    EXPECT_EQ(r.d_regs[6], 45u);
    EXPECT_EQ(r.d_regs[7], 0x101u); // CHK once, ILLEGAL once
    EXPECT_EQ(r.a_regs[1], 0x1001FCu);
    EXPECT_EQ(r.a_regs[7], 0x10F000u - 6); // inside the TRAP #1 handler
    EXPECT_EQ(r.other_sp, 0x10E000u);      // the user stack
    EXPECT_EQ(r.s_flag, 1);
    EXPECT_EQ(r.int_mask, 7);
    EXPECT_EQ(ram_long(chunks.data, 0x100), 45u);
    EXPECT_EQ(ram_long(chunks.data, 0x1FC), 0x12345678u);
    // The shift binds before the OR, so this is the big-endian word at 0x100300.
    EXPECT_EQ(chunks.data[0x300] << 8 | chunks.data[0x301], 1);
    EXPECT_EQ(chunks.cycle_count, 40000);
    // Chunks count nothing.
    EXPECT_EQ(chunks.interpreted, 0u);
    EXPECT_TRUE(chunks.missed.empty());

    const program_run steps = run(0, {});
    expect_same_state(chunks, steps, "step mode");
    EXPECT_GT(steps.interpreted, 40u);
    EXPECT_EQ(steps.native_blocks, 0u);
    EXPECT_TRUE(listed(steps.missed, 0x000400));
    EXPECT_TRUE(listed(steps.missed, sum_address));
    EXPECT_TRUE(listed(steps.missed, 0x000618)); // level 2, taken by the dispatcher
    // Level 1 is taken by the kit inside a step, together with the handler's
    // first instruction; the stretch sees the second one.
    EXPECT_TRUE(listed(steps.missed, 0x00060E));

    const program_run native = run(0, {{sum_address, 0, native_sum<false>}});
    expect_same_state(chunks, native, "step mode with a native routine");
    EXPECT_EQ(native.native_blocks, 1u);
    EXPECT_EQ(native.native_instructions, 23u);
    // The routine takes over exactly the 23 instructions that step mode interpreted for the
    // subroutine; the rest of the program is still interpreted.
    EXPECT_EQ(native.interpreted, steps.interpreted - 23);
    EXPECT_FALSE(listed(native.missed, sum_address));
    EXPECT_TRUE(listed(native.missed, 0x00041E)); // the return address, after the routine

    // The same routine with verify on: the checking must neither report a difference nor leave a
    // trace in registers, RAM or cycle count.
    const program_run verified = run(0, {{sum_address, 0, native_sum<false>}}, 1);
    expect_same_state(chunks, verified, "verify mode");
    EXPECT_EQ(verified.diagnostics.find("MISMATCH"), std::string::npos) << verified.diagnostics;
    EXPECT_NE(verified.diagnostics.find("[verify] 1 blocks checked, 0 mismatches\n"), std::string::npos)
        << verified.diagnostics;
}

TEST_F(kit_program, verify_mode_reports_a_faulty_routine_and_keeps_its_result) {
    const program_run verified = run(0, {{sum_address, 0, native_sum<true>}}, 1);
    EXPECT_EQ(verify_mismatch_total, 1u);
    // The SRs differ in bit 1, which is V: 0x2000 is supervisor mode with mask 0 and no flags, as
    // the last addition, 45 + 0, should leave it.
    EXPECT_NE(verified.diagnostics.find("[verify] MISMATCH in block entered at $000600 (23 instructions)\n"
                                        "  SR native 2002 interp 2000 (XNZVC)\n"),
              std::string::npos)
        << verified.diagnostics;
    // The report also lists the block's code. Two MOVEQ and the ADD take two bytes each and DBF
    // four, which puts the RTS at 0x00060A.
    EXPECT_NE(verified.diagnostics.find("    00060A  rts"), std::string::npos) << verified.diagnostics;
}

// Single instructions placed in the program image and run through the bridge.
class kit_bridge : public exec_test {
  protected:
    // Stores the opcodes big-endian straight into the program image, without going over the bus.
    void place(uint32_t address, std::vector<uint16_t> words) {
        for (uint16_t w : words) {
            cart.program[address] = static_cast<uint8_t>(w >> 8);
            cart.program[address + 1] = static_cast<uint8_t>(w);
            address += 2;
        }
    }
    // One full round trip through the bridge. A request of a single cycle still completes the
    // instruction it starts, so each call runs one instruction, or none while stopped.
    int step() {
        cpu_state_to_interpreter();
        const int cycles = m68k_execute(1);
        cpu_state_from_interpreter();
        return cycles;
    }
};

TEST_F(kit_bridge, predecrement_long_write_goes_low_word_first) {
    place(0x000800, {0x2100}); // MOVE.L D0,-(A0)
    select_vector_page(0);
    cpu_state.pc = 0x000800;
    cpu_state.s_flag = 1;
    cpu_state.d_regs[0] = 0xAABBCCDD;
    cpu_state.a_regs[0] = 0x400104;
    step();
    // The 68000 writes a predecremented long from the top down, 0xCCDD at 0x400102 and then 0xAABB
    // at 0x400100. The ordinary 32-bit write callback goes high word first, so this order needs
    // separate handling, and a device could tell the difference.
    EXPECT_EQ(device_calls, (std::vector<device_call>{{"palette_write", 0x400102, 0xCCDD},
                                                      {"palette_write", 0x400100, 0xAABB}}));
    EXPECT_EQ(cpu_state.a_regs[0], 0x400100u);
    EXPECT_EQ(cpu_state.pc, 0x000802u);
}

TEST_F(kit_bridge, callbacks_clear_address_bits_24_to_31) {
    place(0x000800,
          {0x1239, 0xFF32, 0x0000, 0x13C1, 0x8030, 0x0001}); // MOVE.B $FF320000,D1; MOVE.B D1,$80300001
    select_vector_page(0);
    cpu_state.pc = 0x000800;
    cpu_state.s_flag = 1;
    // The two steps are the load and the store. The byte read from the device goes on to the
    // second one through D1, so both log entries carry the same value.
    step();
    step();
    EXPECT_EQ(cpu_state.d_regs[1], fake_io_byte(0x320000));
    EXPECT_EQ(device_calls, (std::vector<device_call>{{"io_read8", 0x320000, fake_io_byte(0x320000)},
                                                      {"io_write8", 0x300001, fake_io_byte(0x320000)}}));
}

TEST_F(kit_bridge, user_mode_trap_comes_back_in_supervisor_mode) {
    place(0x000800, {0x4E40}); // TRAP #0
    select_vector_page(0);
    // TRAP #n uses vector 32 + n.
    set_vector(cart, 32, 0x000900);
    cpu_state.pc = 0x000800;
    cpu_state.s_flag = 0;
    cpu_state.a_regs[7] = 0x10E000;
    cpu_state.other_sp = 0x10F000;
    step();
    EXPECT_EQ(cpu_state.s_flag, 1);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10F000u - 6);
    EXPECT_EQ(cpu_state.other_sp, 0x10E000u);
    EXPECT_EQ(cpu_state.pc, 0x000900u);
    // The frame starts at 0x10EFFA with the old SR, zero for user mode with mask 0 and no flags,
    // followed at 0x10EFFC by the address after the two-byte TRAP.
    EXPECT_EQ(cpu_read32(0x10F000 - 4), 0x000802u);
    EXPECT_EQ(cpu_read16(0x10F000 - 6), 0x0000);
}

TEST_F(kit_bridge, supervisor_hand_over_keeps_the_user_stack_pointer) {
    place(0x000800, {0x4E68}); // MOVE USP,A0
    select_vector_page(0);
    cpu_state.pc = 0x000800;
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = 0x10F000;
    // MOVE USP only copies the pointer, so an odd value does no harm, and finding it in A0 proves
    // that it reached the kit's USP.
    cpu_state.other_sp = 0x10E123;
    step();
    EXPECT_EQ(cpu_state.a_regs[0], 0x10E123u);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10F000u);
    EXPECT_EQ(cpu_state.other_sp, 0x10E123u);
}

TEST_F(kit_bridge, stopped_survives_a_round_trip_and_an_interrupt_wakes_it) {
    // The operand becomes the SR: supervisor mode with mask 0, which lets the level 2 interrupt
    // below through.
    place(0x000800, {0x4E72, 0x2000}); // STOP #$2000
    select_vector_page(0);
    set_vector(cart, 26, 0x000900);
    cpu_state.pc = 0x000800;
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = 0x10F000;
    step();
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.pc, 0x000804u);
    EXPECT_EQ(step(), 1); // stopped: nothing runs, the whole amount counts
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.pc, 0x000804u);

    place(0x000900, {0x4E71}); // NOP in the handler
    cpu_state.pending_interrupts = 2;
    // The interrupt is taken and the handler's first instruction runs in the same step, so the PC
    // is already past the NOP at 0x900. The stacked address is the one after STOP.
    step();
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(cpu_state.int_mask, 2);
    EXPECT_EQ(cpu_state.pc, 0x000902u);
    EXPECT_EQ(cpu_read32(0x10F000 - 4), 0x000804u);
}

TEST_F(kit_bridge, step_mode_stops_at_the_first_native_address) {
    // The fourth NOP lies at the native address: if the lookup missed it, the interpreted count
    // would go beyond 3.
    place(0x000800, {0x4E71, 0x4E71, 0x4E71, 0x4E71}); // NOPs
    select_vector_page(0);
    int calls = 0;
    routine_bodies[0] = [&] {
        calls += 1;
        // Uses up the cycles that are left, 988 after three NOPs of 4 cycles, so the run ends
        // after this one call.
        native_count(1, cpu_state.cycle_limit - cpu_state.cycle_count);
        cpu_state.pc = 0x000808;
    };
    init_routines({{0x000806, 0, routine<0>}});
    cpu_state.pc = 0x000800;
    cpu_state.s_flag = 1;
    run_cpu_until(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cpu_state.interpreted_instruction_total, 3u);
    EXPECT_EQ(cpu_state.cycle_count, 1000);
}

} // namespace
