// The CPU record: status register composition and writes, the exception
// entry of generated code, the register reset and the 32-bit bus helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "../machine/recording_devices.h"
#include "../machine/test_cart.h"
#include "exec/verify_capture.h"

namespace {

// Shared fixture for these tests. GoogleTest builds a new object for each test, but the CPU
// record, work RAM and device log are globals, so SetUp puts them back to a known state; tests
// rely on flags and registers starting at zero.
class cpu : public ::testing::Test {
  protected:
    test_cart cart;
    void SetUp() override {
        cpu_state = {};
        verify_capture_active = 0;
        std::memset(work_ram, 0, sizeof work_ram);
        reset_recording_devices();
        memory_map_init(cart.config());
    }
    // Bus accesses of `action`, as a verify capture logs them.
    std::vector<bus_access> accesses_of(const std::function<void()>& action) {
        // Only accesses between begin and end are logged. The log is copied into a vector, so
        // callers can compare it after further bus traffic.
        verify_capture_begin();
        action();
        bus_access* log = nullptr;
        const uint64_t count = verify_capture_end(&log);
        return std::vector<bus_access>(log, log + count);
    }
};

void expect_accesses(const std::vector<bus_access>& log, const std::vector<bus_access>& expected) {
    // A failed ASSERT leaves only this helper, which keeps the loop from indexing past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].is_write, expected[i].is_write) << i;
        EXPECT_EQ(log[i].size, expected[i].size) << i;
        EXPECT_EQ(log[i].address, expected[i].address) << i;
        EXPECT_EQ(log[i].value, expected[i].value) << i;
    }
}

// Stores the address high byte first at n * 4. It writes the array directly, so the set-up leaves
// no entry in an access log.
void set_vector_in_vector_page(uint32_t n, uint32_t address) {
    for (int i = 0; i < 4; ++i) vector_page[n * 4 + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
}

// Each row checks both directions: the flags unpacked from the written word and the word composed
// from them again. For 0x8315, bit 15 gives T, bits 8-10 give mask 3, and the low five bits 10101
// give X, Z and C.
TEST_F(cpu, sr_splits_and_composes) {
    struct {
        uint16_t written;
        uint16_t composed;
        uint8_t t, s, mask, x, n, z, v, c;
    } cases[] = {
        {0xFFFF, 0xA71F, 1, 1, 7, 1, 1, 1, 1, 1}, {0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0},
        {0x58E0, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0}, // bits 5-7, 11, 12 and 14 are ignored
        {0x2700, 0x2700, 0, 1, 7, 0, 0, 0, 0, 0}, {0x8315, 0x8315, 1, 0, 3, 1, 0, 1, 0, 1},
        {0x040A, 0x040A, 0, 0, 4, 0, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        write_sr(c.written);
        const cpu_state_record& s = cpu_state;
        EXPECT_EQ(compose_sr(), c.composed) << std::hex << c.written;
        EXPECT_EQ(s.t_flag, c.t);
        EXPECT_EQ(s.s_flag, c.s);
        EXPECT_EQ(s.int_mask, c.mask);
        EXPECT_EQ(s.x_flag, c.x);
        EXPECT_EQ(s.n_flag, c.n);
        EXPECT_EQ(s.z_flag, c.z);
        EXPECT_EQ(s.v_flag, c.v);
        EXPECT_EQ(s.c_flag, c.c);
    }
}

// The four rows cover staying in and changing between both modes. Distinct values in A7 and
// other_sp show whether they were exchanged, and both are set again each round because a swap
// would carry over.
TEST_F(cpu, write_sr_swaps_stack_pointers_only_when_s_changes) {
    struct {
        uint8_t s_before;
        uint16_t value;
        bool swapped;
    } cases[] = {{1, 0x2000, false}, {1, 0x0000, true}, {0, 0x2700, true}, {0, 0x001F, false}};
    for (const auto& c : cases) {
        cpu_state.s_flag = c.s_before;
        cpu_state.a_regs[7] = 0x111110;
        cpu_state.other_sp = 0x222220;
        write_sr(c.value);
        EXPECT_EQ(cpu_state.a_regs[7], c.swapped ? 0x222220u : 0x111110u) << std::hex << c.value;
        EXPECT_EQ(cpu_state.other_sp, c.swapped ? 0x111110u : 0x222220u) << std::hex << c.value;
    }
    // write_sr charges no cycles of its own.
    EXPECT_EQ(cpu_state.cycle_count, 0);
}

// Follows one exception from start to finish: the old SR is composed before S and T change, the
// stack pointers swap, six bytes are pushed, and the new PC is read from the vector.
TEST_F(cpu, exception_from_user_mode_switches_to_the_supervisor_stack) {
    set_vector_in_vector_page(5, 0x00C0FFEE);
    cpu_state.s_flag = 0;
    cpu_state.t_flag = 1;
    cpu_state.int_mask = 3;
    cpu_state.n_flag = 1;
    cpu_state.c_flag = 1;
    cpu_state.a_regs[7] = 0x10E000;
    cpu_state.other_sp = 0x10F000;
    cpu_state.cycle_count = 100;
    const uint16_t old_sr = compose_sr();
    // T is 0x8000, mask 3 is 0x0300, N is 8 and C is 1.
    ASSERT_EQ(old_sr, 0x8309);
    const auto log = accesses_of([] { raise_exception(5, 0x012346); });
    // The order of accesses matters as well as the values: PC high word, PC low word, SR below
    // them, then the two halves of vector 5 at 5 * 4 = 0x14.
    expect_accesses(log, {{1, 2, 0x10EFFC, 0x0001},
                          {1, 2, 0x10EFFE, 0x2346},
                          {1, 2, 0x10EFFA, 0x8309},
                          {0, 2, 0x000014, 0x00C0},
                          {0, 2, 0x000016, 0xFFEE}});
    EXPECT_EQ(cpu_state.s_flag, 1);
    EXPECT_EQ(cpu_state.t_flag, 0);
    // The mask keeps its value; only S and T change in the status register here.
    EXPECT_EQ(cpu_state.int_mask, 3);
    EXPECT_EQ(cpu_state.n_flag, 1);
    EXPECT_EQ(cpu_state.c_flag, 1);
    // The user stack pointer is parked unchanged, while A7 is the former other_sp less the six
    // pushed bytes.
    EXPECT_EQ(cpu_state.other_sp, 0x10E000u);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10EFFAu);
    EXPECT_EQ(cpu_state.pc, 0x00C0FFEEu);
    EXPECT_EQ(cpu_state.cycle_count, 134);
    EXPECT_EQ(cpu_read16(0x10EFFA) & 0x2000, 0); // the stacked SR is the user one
    EXPECT_EQ(cpu_read32(0x10EFFC), 0x012346u);
}

// S is already set, so no swap takes place and other_sp must survive. The stacked SR is 0x2000
// because SetUp left the mask and the other flags at zero.
TEST_F(cpu, exception_in_supervisor_mode_pushes_on_a7) {
    set_vector_in_vector_page(4, 0x000400);
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = 0x10F000;
    cpu_state.other_sp = 0x10E000;
    raise_exception(4, 0x001000);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10EFFAu);
    EXPECT_EQ(cpu_state.other_sp, 0x10E000u);
    EXPECT_EQ(cpu_read16(0x10EFFA), 0x2000);
    EXPECT_EQ(cpu_read32(0x10EFFC), 0x001000u);
    EXPECT_EQ(cpu_state.pc, 0x000400u);
}

TEST_F(cpu, every_exception_costs_34_cycles) {
    for (uint32_t vector : {4u, 5u, 6u, 10u, 11u}) {
        // Set again each round, since every exception lowers A7 by six.
        cpu_state.s_flag = 1;
        cpu_state.a_regs[7] = 0x10F000;
        cpu_state.cycle_count = 1000;
        raise_exception(vector, 0x000100);
        EXPECT_EQ(cpu_state.cycle_count, 1034) << vector;
        // No vectors are written in this test; the PC is compared with whatever the vector page
        // holds.
        EXPECT_EQ(cpu_state.pc, cpu_read32(vector * 4)) << vector;
    }
}

// Bit 0 is dropped for the bus address only. A7 itself falls by six from 0x10F001 to 0x10EFFB and
// stays odd.
TEST_F(cpu, odd_stack_pointer_pushes_at_even_addresses) {
    cpu_state.s_flag = 1;
    cpu_state.a_regs[7] = 0x10F001;
    const auto log = accesses_of([] { raise_exception(6, 0x00ABCD); });
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].address, 0x10EFFCu);
    EXPECT_EQ(log[1].address, 0x10EFFEu);
    EXPECT_EQ(log[2].address, 0x10EFFAu);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10EFFBu);
}

TEST_F(cpu, reset_loads_stack_and_pc_from_the_vector_page) {
    set_vector_in_vector_page(0, 0x0010F300);
    set_vector_in_vector_page(1, 0x00C00402);
    // Everything is filled with non-reset values first, so a field that the reset misses, or
    // wrongly clears, shows up below.
    for (auto& d : cpu_state.d_regs) d = 0xDEAD;
    cpu_state.a_regs[3] = 5;
    cpu_state.other_sp = 9;
    cpu_state.x_flag = cpu_state.z_flag = cpu_state.t_flag = 1;
    cpu_state.stopped = 1;
    cpu_state.pending_interrupts = 3;
    cpu_state.cycle_count = 777;
    cpu_state.cycle_limit = 800;
    cpu_state.instruction_count = 12;
    cpu_state.native_block_total = 4;
    cpu_state.bank_offset = 0x100000;
    cpu_reset();
    EXPECT_EQ(cpu_state.a_regs[7], 0x0010F300u);
    EXPECT_EQ(cpu_state.pc, 0x00C00402u);
    for (auto d : cpu_state.d_regs) EXPECT_EQ(d, 0u);
    EXPECT_EQ(cpu_state.a_regs[3], 0u);
    EXPECT_EQ(cpu_state.other_sp, 0u);
    // Supervisor mode with mask 7, and trace and condition flags clear.
    EXPECT_EQ(compose_sr(), 0x2700);
    EXPECT_EQ(cpu_state.stopped, 0);
    // Left alone: interrupts, counters, statistics, bank.
    EXPECT_EQ(cpu_state.pending_interrupts, 3);
    EXPECT_EQ(cpu_state.cycle_count, 777);
    EXPECT_EQ(cpu_state.cycle_limit, 800);
    EXPECT_EQ(cpu_state.instruction_count, 12u);
    EXPECT_EQ(cpu_state.native_block_total, 4u);
    EXPECT_EQ(cpu_state.bank_offset, 0x100000u);
}

TEST_F(cpu, long_access_straddles_pages_word_by_word) {
    work_ram[0] = 0x12;
    work_ram[1] = 0x34;
    // The high word is the last one of the program area, the low word the first of work RAM.
    EXPECT_EQ(cpu_read32(0x0FFFFE), static_cast<uint32_t>(cart.program_word(0xFFFFE)) << 16 | 0x1234);
    EXPECT_EQ(cpu_read32(0x0FFFFF), cpu_read32(0x0FFFFE));   // bit 0 ignored
    EXPECT_EQ(cpu_read32(0xFF0FFFFE), cpu_read32(0x0FFFFE)); // bits 24-31 ignored
    // High word into RAM, low word onto the video registers.
    const auto log = accesses_of([] { cpu_write32(0x1FFFFE, 0xAABBCCDD); });
    expect_accesses(log, {{1, 2, 0x1FFFFE, 0xAABB}, {1, 2, 0x200000, 0xCCDD}});
    // The address 0x1FFFFE reaches the last two bytes of the work RAM array.
    EXPECT_EQ(work_ram[0xFFFE], 0xAA);
    EXPECT_EQ(work_ram[0xFFFF], 0xBB);
    // The low word of the write above went to a video register, so its recorded call must go
    // before the next comparison.
    device_calls.clear();
    cpu_write32(0x3C0000, 0x11112222);
    EXPECT_EQ(device_calls, (std::vector<device_call>{{"video_reg_write", 0x3C0000, 0x1111},
                                                      {"video_reg_write", 0x3C0002, 0x2222}}));
    device_calls.clear();
    // The high word is put together from two I/O byte reads, the low word from one video word
    // read.
    EXPECT_EQ(cpu_read32(0x3BFFFE),
              static_cast<uint32_t>(fake_io_byte(0x3BFFFE) << 24 | fake_io_byte(0x3BFFFF) << 16 |
                                    fake_video_word(0x3C0000)));
}

using cpu_death = cpu;

// EXPECT_DEATH runs the call in a child process and matches its standard error, so the abort does
// not end the test run.
TEST_F(cpu_death, bad_entry_prints_and_aborts) {
    // The anchors make this pattern cover the whole message; the others check only how the address
    // is printed.
    EXPECT_DEATH(fatal_bad_entry(0xC0044C),
                 "^fatal: recompiled routine entered at \\$C0044C, which it does not contain\n$");
    // Seven digits stay seven, so the address is not cut to 24 bits, and the next case shows
    // padding with zeros to six.
    EXPECT_DEATH(fatal_bad_entry(0x1C0044A), "entered at \\$1C0044A, which");
    EXPECT_DEATH(fatal_bad_entry(0x000122), "entered at \\$000122,");
}

} // namespace
