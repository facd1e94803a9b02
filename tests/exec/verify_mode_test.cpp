// Verify mode with a scripted interpreter: the native block runs with its
// accesses logged, the fake replays the "same" instructions through the
// kit's callbacks, and the comparison and report follow.
#include <gtest/gtest.h>

#include <string>

#include "fake_kit_fixture.h"

namespace {

// Runs one scripted native block under verify_native_block() and checks what the comparison with
// the interpreter counts, prints and leaves behind. The native side is the lambda in
// routine_bodies[0], which reports its instructions through native_count(). The interpreter side
// is a table of effects given to fake_program(), which works on fake_kit and the m68k_* callbacks.
// The replay runs as many instructions as the native side counted, unless it stops earlier, and
// its accesses are matched against the native log. Afterwards the native results remain in
// cpu_state, so a second run in the same test must set pc back first.
constexpr uint32_t block = 0x001000;

// Supplies the common start: supervisor mode with mask 7 (SR 2700 in the reports), a stack and A0
// in work RAM, and a recognisable value in D0. Tests change single registers from there.
class verify : public fake_kit_test {
  protected:
    void SetUp() override {
        fake_kit_test::SetUp();
        cpu_state.pc = block;
        cpu_state.s_flag = 1;
        cpu_state.int_mask = 7;
        cpu_state.a_regs[7] = 0x10F000;
        cpu_state.a_regs[0] = 0x100000;
        cpu_state.d_regs[0] = 0x1234;
    }
    // Runs routine<0> as the dispatcher does in verify mode; returns stderr.
    std::string run_block() {
        testing::internal::CaptureStderr();
        verify_native_block(routine<0>);
        return testing::internal::GetCapturedStderr();
    }
    // Builds the line the report is expected to print for one instruction word, taken from the
    // cartridge image at that address.
    std::string disassembly(uint32_t address) {
        char text[100];
        std::snprintf(text, sizeof text, "    %06X  dc.w    $%04X\n", address, cart.program_word(address));
        return text;
    }
};

// The fake interpreter runs one instruction per pc from this table.
void fake_program(std::vector<std::pair<uint32_t, std::function<void()>>> steps) {
    fake_kit_step = [steps] {
        for (const auto& [pc, effect] : steps)
            if (fake_kit.pc == pc) {
                effect();
                return 8;
            }
        ADD_FAILURE() << "fake interpreter ran off its program at " << std::hex << fake_kit.pc;
        // Stopping ends the replay, so a wrong pc gives one test failure and not a run of them.
        fake_kit.stop_state = 1;
        return 4;
    };
}

// One row of the side-by-side access listing.
std::string row(const char* native, const char* interp) {
    char text[128];
    std::snprintf(text, sizeof text, "    native %-24s interp %s\n", native, interp);
    return text;
}

int count_of(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST_F(verify, matching_block_counts_one_and_prints_nothing) {
    cpu_state.int_mask = 0;
    cpu_state.pending_interrupts = 4; // must not be taken by the replay
    // MOVE.W D0,(A0); ADDQ.L #2,A0
    routine_bodies[0] = [] {
        native_count(1, 8);
        cpu_write16(cpu_state.a_regs[0], static_cast<uint16_t>(cpu_state.d_regs[0]));
        cpu_state.a_regs[0] += 2;
        native_count(1, 8);
        cpu_state.pc = block + 4;
    };
    fake_program({{block,
                   [] {
                       // Must equal the native write in size, address and value; the replay checks
                       // it against the log.
                       m68k_write_memory_16(fake_kit.a[0], fake_kit.d[0] & 0xFFFF);
                       fake_kit.pc = block + 2;
                   }},
                  {block + 2, [] {
                       fake_kit.a[0] += 2;
                       fake_kit.pc = block + 4;
                   }}});
    EXPECT_EQ(run_block(), "");
    EXPECT_EQ(verify_block_total, 1u);
    EXPECT_EQ(verify_mismatch_total, 0u);
    EXPECT_EQ(work_ram[0], 0x12);
    EXPECT_EQ(work_ram[1], 0x34);
    EXPECT_EQ(cpu_state.a_regs[0], 0x100002u);
    EXPECT_EQ(cpu_state.pc, block + 4);
    EXPECT_EQ(cpu_state.cycle_count, 16); // the native run's
    EXPECT_EQ(cpu_state.instruction_count, 2u);
    // The pending interrupt reaches the kit as level 3 and is then lowered to 0, and none is taken
    // even though the mask is 0.
    EXPECT_EQ(fake_kit.irq_levels, (std::vector<unsigned>{3, 0}));
    EXPECT_TRUE(fake_kit.interrupts_taken.empty());
    // The page tables are in force again after the run, and below both mode flags are cleared.
    EXPECT_EQ(cpu_state.read_pages[0x10], work_ram);
    EXPECT_EQ(interpreter_active, 0);
    EXPECT_EQ(verify_replay_active, 0);
}

TEST_F(verify, fewer_interpreter_accesses_are_reported_with_both_counts) {
    routine_bodies[0] = [] {
        // Two counted instructions make the replay take two steps and the report disassemble two
        // words.
        native_count(2, 16);
        cpu_write16(0x100000, 0x1234);
        cpu_write16(0x100002, 0x5678);
        cpu_state.pc = block + 4;
    };
    fake_program({{block,
                   [] {
                       m68k_write_memory_16(0x100000, 0x1234);
                       fake_kit.pc = block + 2;
                   }},
                  {block + 2, [] { fake_kit.pc = block + 4; }}});
    const std::string expected =
        std::string("[verify] MISMATCH in block entered at $001000 (2 instructions)\n"
                    "  bus: interpreter made 1 accesses, native 2\n") +
        row("W16 $100000=1234", "W16 $100000=1234") + row("W16 $100002=5678", "") + disassembly(block) +
        disassembly(block + 2);
    EXPECT_EQ(run_block(), expected);
    EXPECT_EQ(verify_mismatch_total, 1u);
    EXPECT_EQ(verify_block_total, 1u);
}

TEST_F(verify, differing_written_value_lists_both_columns) {
    cpu_state.a_regs[1] = 0x100100;
    work_ram[0x100] = 0xAB;
    work_ram[0x101] = 0xCD;
    // MOVE.W (A1),D1; MOVE.W D0,(A0)
    routine_bodies[0] = [] {
        native_count(1, 8);
        cpu_state.d_regs[1] = cpu_read16(cpu_state.a_regs[1]);
        native_count(1, 8);
        cpu_write16(cpu_state.a_regs[0], static_cast<uint16_t>(cpu_state.d_regs[0]));
        cpu_state.pc = block + 4;
    };
    fake_program({{block,
                   [] {
                       fake_kit.d[1] = m68k_read_memory_16(fake_kit.a[1]);
                       fake_kit.pc = block + 2;
                   }},
                  {block + 2, [] {
                       // Adding 1 plants the difference: 1235 against the native 1234.
                       m68k_write_memory_16(fake_kit.a[0], (fake_kit.d[0] + 1) & 0xFFFF);
                       fake_kit.pc = block + 4;
                   }}});
    const std::string expected =
        std::string("[verify] MISMATCH in block entered at $001000 (2 instructions)\n"
                    "  bus: interpreter write16 $100000=1235 where native did write16 $100000=1234\n") +
        row("R16 $100100=ABCD", "R16 $100100=0") + row("W16 $100000=1234", "W16 $100000=1235") +
        disassembly(block) + disassembly(block + 2);
    EXPECT_EQ(run_block(), expected);
    EXPECT_EQ(cpu_state.d_regs[1], 0xABCDu);
    // The replayed 1235 never reaches work RAM.
    EXPECT_EQ(work_ram[1], 0x34); // the native result stays in force
}

TEST_F(verify, only_the_first_divergence_is_described) {
    routine_bodies[0] = [] {
        native_count(1, 8);
        cpu_write16(0x100000, 1);
        cpu_write16(0x100002, 2);
        cpu_state.pc = block + 2;
    };
    fake_program({{block, [] {
                       m68k_write_memory_16(0x100010, 9); // no such record
                       m68k_write_memory_16(0x100000, 1); // matches the first record
                       m68k_write_memory_8(0x100005, 3);  // diverges again
                       m68k_write_memory_16(0x100002, 2); // matches the second
                       fake_kit.pc = block + 2;
                   }}});
    const std::string err = run_block();
    // A mismatch does not advance the position: the first write fails against record 0, the second
    // matches it, the byte write fails against record 1 and the last write matches that. All four
    // accesses are counted, but the message keeps the first failure.
    EXPECT_EQ(replay_position, 2u);
    EXPECT_EQ(replay_access_total, 4u);
    EXPECT_EQ(std::string(replay_message),
              "interpreter write16 $100010=9 where native did write16 $100000=1");
    EXPECT_EQ(count_of(err, "  bus: "), 1);
    EXPECT_EQ(count_of(err, "    native "), 4); // max(2 records, 4 accesses) rows
    // The third row lies past the two native records, so its native column is blank.
    EXPECT_NE(err.find(row("", "W8 $100005=3")), std::string::npos);
    EXPECT_EQ(verify_mismatch_total, 1u);
}

TEST_F(verify, read_after_the_last_native_access) {
    routine_bodies[0] = [] {
        native_count(1, 8);
        cpu_state.pc = block + 2;
    };
    fake_program({{block, [] {
                       fake_kit.d[2] = m68k_read_memory_8(0x100007);
                       fake_kit.pc = block + 2;
                   }}});
    run_block();
    // With an empty native log there is no record to quote, so the message names just the
    // interpreter's access.
    EXPECT_EQ(std::string(replay_message), "interpreter read8 $100007 after native's last access");
    EXPECT_EQ(verify_mismatch_total, 1u);
}

TEST_F(verify, comparison_covers_registers_flags_and_the_low_24_bits_of_pc) {
    // The first three differences must be tolerated: trace bit, stopped state and the top byte of
    // pc. The others must each count as a mismatch.
    struct {
        const char* name;
        std::function<void()> interpreter_difference;
        bool mismatch;
    } cases[] = {
        {"T alone", [] { fake_kit.sr |= 0x8000; }, false},
        {"stopped alone", [] { fake_kit.stop_state = 1; }, false},
        {"pc high byte alone", [] { fake_kit.pc |= 0x01000000; }, false},
        {"D3", [] { fake_kit.d[3] ^= 1; }, true},
        {"A2", [] { fake_kit.a[2] ^= 0x100; }, true},
        {"A7", [] { fake_kit.a[7] -= 2; }, true},
        {"other SP", [] { fake_kit.usp = 0x1234; }, true},
        {"X", [] { fake_kit.sr ^= 0x10; }, true},
        {"C", [] { fake_kit.sr ^= 0x01; }, true},
        {"int_mask", [] { fake_kit.sr = static_cast<uint16_t>((fake_kit.sr & ~0x700) | 0x300); }, true},
        {"pc low bits", [] { fake_kit.pc += 2; }, true},
    };
    for (const auto& c : cases) {
        // Both the counter and the start address are reset, because the previous case left pc at
        // block + 2.
        verify_mismatch_total = 0;
        cpu_state.pc = block;
        cpu_state.stopped = 0;
        routine_bodies[0] = [] {
            native_count(1, 4);
            cpu_state.pc = block + 2;
        };
        fake_program({{block, [&c] {
                           fake_kit.pc = block + 2;
                           // Applied after pc is set, otherwise the two pc cases would be
                           // overwritten.
                           c.interpreter_difference();
                       }}});
        run_block();
        EXPECT_EQ(verify_mismatch_total, c.mismatch ? 1u : 0u) << c.name;
        EXPECT_EQ(cpu_state.pc, block + 2) << c.name;
        EXPECT_EQ(cpu_state.stopped, 0) << c.name;
    }
}

TEST_F(verify, register_report_lists_each_difference) {
    routine_bodies[0] = [] {
        native_count(1, 4);
        cpu_state.d_regs[0] = 0x11;
        cpu_state.a_regs[1] = 0x22;
        cpu_state.other_sp = 0x500;
        cpu_state.x_flag = 1;
        cpu_state.pc = block + 2;
    };
    fake_program({{block, [] {
                       fake_kit.d[0] = 0x12;
                       fake_kit.pc = block + 4;
                   }}});
    // The order is data registers, address registers, PC, other SP, SR. SR differs by the X bit
    // alone, 0x10, hence 2710 against 2700.
    const std::string expected = "[verify] MISMATCH in block entered at $001000 (1 instructions)\n"
                                 "  D0 native 00000011 interp 00000012\n"
                                 "  A1 native 00000022 interp 00000000\n"
                                 "  PC native 001002 interp 001004\n"
                                 "  other SP native 00000500 interp 00000000\n"
                                 "  SR native 2710 interp 2700 (XNZVC)\n" +
                                 disassembly(block);
    EXPECT_EQ(run_block(), expected);
    // Native results stay in force.
    EXPECT_EQ(cpu_state.d_regs[0], 0x11u);
    EXPECT_EQ(cpu_state.other_sp, 0x500u);
    EXPECT_EQ(cpu_state.x_flag, 1);
    EXPECT_EQ(cpu_state.pc, block + 2);
    // The native count; the fake step returned 8.
    EXPECT_EQ(cpu_state.cycle_count, 4);
}

TEST_F(verify, only_twenty_mismatches_are_printed) {
    routine_bodies[0] = [] {
        native_count(1, 4);
        cpu_state.d_regs[5] += 1;
        // Returning to the block's own start lets the loop below run it again without setting pc.
        cpu_state.pc = block;
    };
    fake_program({{block, [] {}}});
    std::string err;
    for (int i = 0; i < 25; ++i) err += run_block();
    EXPECT_EQ(verify_mismatch_total, 25u);
    EXPECT_EQ(verify_block_total, 25u);
    // The limit applies to the printing; both totals go on to 25.
    EXPECT_EQ(count_of(err, "[verify] MISMATCH"), 20);
    // Each run starts from the previous native result, so D5 grows by one per run.
    EXPECT_EQ(cpu_state.d_regs[5], 25u);
}

TEST_F(verify, bank_switch_inside_a_block_is_in_force_and_seen_by_the_replay) {
    uint32_t fetched = 0;
    routine_bodies[0] = [] {
        native_count(1, 12);
        cpu_write16(0x2FFFFE, 1);
        cpu_state.pc = block + 6;
    };
    fake_program({{block, [&] {
                       // Fetched before the replay's own bank write, yet it must already show the
                       // new bank, which the native run selected. The fetch is not compared with
                       // the log, or this block would be reported.
                       fetched = m68k_read_immediate_16(0x200000);
                       m68k_write_memory_16(0x2FFFFE, 1);
                       fake_kit.pc = block + 6;
                   }}});
    EXPECT_EQ(run_block(), "");
    EXPECT_EQ(cpu_state.bank_offset, 0x100000u);
    // Bank 1 puts the image from 0x200000 on behind page 0x20.
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data() + 0x200000);
    EXPECT_EQ(fetched, cart.program_word(0x200000));
}

TEST_F(verify, predecrement_long_write_order) {
    // MOVE.L D0,-(A0): the interpreter writes the low word first.
    fake_program({{block, [] {
                       fake_kit.a[0] -= 4;
                       // A0 becomes 0x10000C, so the low word CCDD goes to 0x10000E first and AABB
                       // to 0x10000C second.
                       m68k_write_memory_16(fake_kit.a[0] + 2, fake_kit.d[0] & 0xFFFF);
                       m68k_write_memory_16(fake_kit.a[0], fake_kit.d[0] >> 16);
                       fake_kit.pc = block + 2;
                   }}});
    cpu_state.d_regs[0] = 0xAABBCCDD;
    cpu_state.a_regs[0] = 0x100010;
    routine_bodies[0] = [] {
        native_count(1, 14);
        cpu_state.a_regs[0] -= 4;
        cpu_write16(cpu_state.a_regs[0] + 2, 0xCCDD);
        cpu_write16(cpu_state.a_regs[0], 0xAABB);
        cpu_state.pc = block + 2;
    };
    EXPECT_EQ(run_block(), "");

    // Same fake program and same final memory and registers; the order of the two words is now the
    // sole difference.
    cpu_state.pc = block;
    cpu_state.a_regs[0] = 0x100010;
    routine_bodies[0] = [] {
        native_count(1, 14);
        cpu_state.a_regs[0] -= 4;
        cpu_write32(cpu_state.a_regs[0], 0xAABBCCDD); // high word first: wrong here
        cpu_state.pc = block + 2;
    };
    run_block();
    EXPECT_EQ(verify_mismatch_total, 1u);
    EXPECT_EQ(std::string(replay_message),
              "interpreter write16 $10000E=CCDD where native did write16 $10000C=AABB");
}

TEST_F(verify, exception_entry_matches_the_interpreter_order) {
    set_vector(cart, 5, 0x003000);
    // DIVU #0,D3 raises a zero divide; the stacked PC is the next instruction.
    routine_bodies[0] = [] {
        native_count(1, 38);
        // Stacks the PC and SR, loads the vector and adds its own 34 cycles to the 38 counted
        // before it.
        raise_exception(5, block + 4);
    };
    fake_program({{block, [] {
                       const uint16_t sr = fake_kit.sr;
                       fake_kit.a[7] -= 6;
                       // The frame is 6 bytes: the PC at offset 2 is written before the SR at
                       // offset 0, and the vector at address 20 is read last.
                       m68k_write_memory_32(fake_kit.a[7] + 2, block + 4);
                       m68k_write_memory_16(fake_kit.a[7], sr);
                       fake_kit.pc = m68k_read_memory_32(5 * 4);
                   }}});
    EXPECT_EQ(run_block(), "");
    EXPECT_EQ(cpu_state.pc, 0x003000u);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10F000u - 6);
    // The SR is at 0x10F000 - 6, so the stacked PC begins two bytes higher.
    EXPECT_EQ(cpu_read32(0x10F000 - 4), block + 4);
    EXPECT_EQ(cpu_state.cycle_count, 38 + 34);
}

TEST_F(verify, devices_are_reached_once_by_the_native_run) {
    routine_bodies[0] = [] {
        native_count(1, 16);
        slow_write8(0x320000, 0x42);
        cpu_state.pc = block + 6;
    };
    fake_program({{block, [] {
                       m68k_write_memory_8(0x320000, 0x42);
                       fake_kit.pc = block + 6;
                   }}});
    EXPECT_EQ(run_block(), "");
    // One call in total: the replayed write is checked against the log and does not reach the
    // device a second time.
    EXPECT_EQ(device_calls, (std::vector<device_call>{{"io_write8", 0x320000, 0x42}}));
}

TEST_F(verify, long_blocks_grow_the_log_and_cap_the_listing) {
    routine_bodies[0] = [] {
        native_count(1, 100);
        // 5000 accesses force the log to grow, and the records must survive that, as the full
        // match below shows.
        for (uint32_t i = 0; i < 5000; ++i)
            cpu_write16(0x100000 + 2 * (i % 0x8000), static_cast<uint16_t>(i));
        cpu_state.pc = block + 2;
    };
    fake_program({{block, [] {
                       for (uint32_t i = 0; i < 5000; ++i)
                           m68k_write_memory_16(0x100000 + 2 * (i % 0x8000), i & 0xFFFF);
                       fake_kit.pc = block + 2;
                   }}});
    EXPECT_EQ(run_block(), "");
    EXPECT_GE(access_log_capacity, 8192u);
    EXPECT_EQ(replay_position, 5000u);

    // The native routine is unchanged and logs 5000 writes again, while the new replay makes 100
    // at other addresses.
    cpu_state.pc = block;
    fake_program({{block, [] {
                       for (uint32_t i = 0; i < 100; ++i) m68k_write_memory_16(0x180000 + 2 * i, i);
                       fake_kit.pc = block + 2;
                   }}});
    const std::string err = run_block();
    // The listing would need 5000 rows but is cut at 64; the access count below is not cut.
    EXPECT_EQ(count_of(err, "    native "), 64);
    EXPECT_EQ(replay_access_total, 100u);
}

TEST_F(verify, replay_stops_at_a_stop) {
    routine_bodies[0] = [] {
        // Claims three instructions, so it is the stop and not the count that ends the replay
        // after one step.
        native_count(3, 12);
        cpu_state.pc = block + 4;
    };
    int steps = 0;
    fake_kit_step = [&] {
        steps += 1;
        fake_kit.pc = block + 4;
        fake_kit.stop_state = 1;
        return 4;
    };
    // The block still passes, because pc agrees and the stopped state is not compared.
    EXPECT_EQ(run_block(), "");
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(cpu_state.stopped, 0); // the native result
}

} // namespace
