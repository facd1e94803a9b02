// The missed-entry list and its file, the interpreter profile and the
// end-of-run statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fake_kit_fixture.h"

namespace {

// Checks three kinds of bookkeeping: the list of missed entry addresses with its bit table, the
// hashed interpreter profile, and the totals printed to stderr. A test feeds the recording calls,
// then reads the shared global arrays and counters directly, or captures the report through
// stats(). The file tests let write_missed_entries() merge the list into a text file and read that
// back. Exact counts are expected, so recorded state must not carry over between tests. VT_PROFILE
// and the list file are cleared before and after each test because both change the output.
class statistics : public fake_kit_test {
  protected:
    std::string path;
    void SetUp() override {
        fake_kit_test::SetUp();
        unsetenv("VT_PROFILE");
        path = testing::TempDir() + "skelwyn_missed_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // A leftover from an aborted run would be merged into the list and spoil the expected
        // text.
        std::remove(path.c_str());
    }
    void TearDown() override {
        unsetenv("VT_PROFILE");
        std::remove(path.c_str());
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the code under test opens it.
    void write_file(const std::string& text) { std::ofstream(path) << text; }
    std::string read_file() {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string stats() {
        testing::internal::CaptureStderr();
        print_exec_stats();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(statistics, each_slot_is_recorded_once_at_its_even_address) {
    // Bit 0 is dropped, so this is stored as 0x000800 and the next two calls are duplicates.
    record_missed_entry(0x000801);
    record_missed_entry(0x000800);
    record_missed_entry(0xFF000800); // bits 24-31 ignored
    record_missed_entry(0x100400);   // work RAM: never listed
    record_missed_entry(0x3C0000);
    record_missed_entry(0x21FFFE);
    // The mirror and its base share one bit, so whichever comes first is listed, in the form it
    // was given.
    record_missed_entry(0xC20010); // mirror of 0xC00010
    record_missed_entry(0xC00010);
    ASSERT_EQ(missed_entry_count, 3u);
    EXPECT_EQ(missed_entries[0], 0x000800u);
    EXPECT_EQ(missed_entries[1], 0x21FFFEu);
    EXPECT_EQ(missed_entries[2], 0xC20010u);
    // Bit n of the low table, 0x80000 + n of the window, 0x100000 + n of the system ROM.
    EXPECT_EQ(missed_entry_bits[0x400 / 8], 1 << (0x400 % 8));
    // 0x21FFFE is word (0x21FFFE - 0x200000) / 2 = 0xFFFF of the window.
    const uint32_t window_bit = 0x80000 + 0xFFFF;
    EXPECT_NE(missed_entry_bits[window_bit / 8] & (1 << (window_bit % 8)), 0);
    // 0xC00010 is word 0x10 / 2 = 8; its mirror 0xC20010 lands on the same bit.
    const uint32_t system_bit = 0x100000 + 8;
    EXPECT_NE(missed_entry_bits[system_bit / 8] & (1 << (system_bit % 8)), 0);
}

TEST_F(statistics, an_address_with_a_routine_is_still_recorded) {
    routine_bodies[0] = [] {};
    init_routines({{0x200100, 0, routine<0>}});
    record_missed_entry(0x200100);
    ASSERT_EQ(missed_entry_count, 1u);
    EXPECT_EQ(missed_entries[0], 0x200100u);
}

TEST_F(statistics, list_is_full_at_65536_entries_but_the_bits_keep_going) {
    // The even addresses 0 to 0x01FFFE are 65536 distinct slots, exactly the capacity of the list.
    for (uint32_t a = 0; a < 2 * 65536; a += 2) record_missed_entry(a);
    EXPECT_EQ(missed_entry_count, 65536u);
    record_missed_entry(0x020000);
    EXPECT_EQ(missed_entry_count, 65536u);
    // Address 0x020000 is word 0x10000: its bit is set although the full list had no room for it.
    EXPECT_NE(missed_entry_bits[0x10000 / 8] & 1, 0);
    EXPECT_EQ(missed_entries[65535], 0x01FFFEu);
}

TEST_F(statistics, profile_hash_and_probing) {
    // The slot is (e x 2481) mod 4096, so addresses 4 KB apart collide.
    profile_credit(0x000002, 5);
    profile_credit(0x000002, 7);
    // 0x001002 hashes to 866 like 0x000002 (2 x 2481 = 4962, less 4096), so it moves on to slot
    // 867.
    profile_credit(0x001002, 1);
    profile_credit(0x000000, 3);
    EXPECT_EQ((0x000002u * static_cast<uint32_t>(-1615)) & 0xFFF, 866u);
    EXPECT_EQ(interpret_profile[866].address, 0x000002u);
    EXPECT_EQ(interpret_profile[866].instructions, 12u);
    EXPECT_EQ(interpret_profile[867].address, 0x001002u);
    EXPECT_EQ(interpret_profile[867].instructions, 1u);
    // Address 0 is also what a cleared slot holds, so the instruction count has to show that the
    // slot is in use.
    EXPECT_EQ(interpret_profile[0].address, 0u);
    EXPECT_EQ(interpret_profile[0].instructions, 3u);
    // A zero credit claims a free slot without using it.
    profile_credit(0x000004, 0);
    EXPECT_EQ(interpret_profile[1732].address, 0x000004u);
    EXPECT_EQ(interpret_profile[1732].instructions, 0u);
}

TEST_F(statistics, profile_credit_is_lost_when_every_slot_is_taken) {
    // Even addresses hash to even slots, two of these to each, so the odd slots get filled only by
    // probing.
    for (uint32_t i = 0; i < 4096; ++i) profile_credit(0x100000 + 2 * i, 1);
    uint64_t used = 0;
    for (const auto& slot : interpret_profile) used += slot.instructions;
    EXPECT_EQ(used, 4096u);
    // The probe has to end after a full circle; the 50 instructions are dropped and no older slot
    // is evicted.
    profile_credit(0x200000, 50);
    uint64_t after = 0;
    for (const auto& slot : interpret_profile) {
        after += slot.instructions;
        EXPECT_NE(slot.address, 0x200000u);
    }
    EXPECT_EQ(after, 4096u);
}

TEST_F(statistics, exec_line_and_verify_line) {
    cpu_state.native_block_total = 3;
    cpu_state.native_instruction_total = 30;
    // 30 native out of 30 + 10 instructions gives the 75.00% below.
    cpu_state.interpreted_instruction_total = 10;
    record_missed_entry(0x000800);
    record_missed_entry(0x000900);
    EXPECT_EQ(stats(), "[exec] native blocks 3, native instructions 30, interpreted instructions 10 "
                       "(75.00% native), 2 uncovered entry points\n");
    set_verify_enabled(1);
    verify_block_total = 3;
    verify_mismatch_total = 1;
    EXPECT_EQ(stats(), "[verify] 3 blocks checked, 1 mismatches\n"
                       "[exec] native blocks 3, native instructions 30, interpreted instructions 10 "
                       "(75.00% native), 2 uncovered entry points\n");
}

TEST_F(statistics, interpreter_only_run_reports_nothing_native_or_interpreted) {
    init_routines({}, 1);
    cpu_state.pc = 0x001000;
    // The processor runs here, yet both totals stay 0, so the percentage must also cope with a sum
    // of zero.
    run_cpu_until(300000);
    EXPECT_EQ(stats(), "[exec] native blocks 0, native instructions 0, interpreted instructions 0 "
                       "(0.00% native), 0 uncovered entry points\n");
}

TEST_F(statistics, profile_prints_only_when_asked_biggest_first) {
    profile_credit(0x000004, 5); // slot 1732
    profile_credit(0x002000, 9);
    profile_credit(0x000002, 5); // slot 866: wins the tie although credited later
    EXPECT_EQ(stats().find("[profile]"), std::string::npos);

    // An empty value is enough: being set is what counts. The credits survived the report above,
    // which did not print them.
    setenv("VT_PROFILE", "", 1);
    const std::string err = stats();
    const auto line = [&](uint64_t count, uint32_t address) {
        char text[160];
        std::snprintf(text, sizeof text, "[profile] %10llu interpreted from $%06X  dc.w    $%04X\n",
                      static_cast<unsigned long long>(count), address, cpu_read16(address));
        return std::string(text);
    };
    // Counts go in descending order, and the tie at 5 goes to the lower slot, 866 before 1732.
    const std::string expected = line(9, 0x002000) + line(5, 0x000002) + line(5, 0x000004);
    EXPECT_EQ(err.substr(0, expected.size()), expected);
    EXPECT_EQ(err.find("[exec]"), expected.size());
    // The report consumes what it printed.
    EXPECT_EQ(stats().find("[profile]"), std::string::npos);
}

TEST_F(statistics, profile_prints_at_most_twenty_lines) {
    for (uint32_t i = 0; i < 30; ++i) profile_credit(0x001000 + 2 * i, 100 + i);
    setenv("VT_PROFILE", "1", 1);
    const std::string err = stats();
    int lines = 0;
    for (size_t at = err.find("[profile]"); at != std::string::npos; at = err.find("[profile]", at + 1))
        ++lines;
    EXPECT_EQ(lines, 20);
    // The largest credit is 100 + 29 = 129, at 0x001000 + 2 x 29 = 0x00103A.
    EXPECT_EQ(err.find("[profile]        129 interpreted from $00103A"), 0u);
}

TEST_F(statistics, missing_file_is_created_sorted) {
    for (uint32_t a : {0x000900u, 0xC00010u, 0x000800u, 0x200000u}) record_missed_entry(a);
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_missed_entries(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 4 new entry points; " + path + " now lists 4\n");
    EXPECT_EQ(read_file(), "000800\n000900\n200000\nC00010\n");
}

TEST_F(statistics, existing_file_is_merged_without_duplicates_or_junk) {
    // Leading blanks, a 0x prefix, a plus sign and trailing words are accepted; lines without a
    // leading hex number are dropped.
    write_file("000900\n"
               "  0x000A00\n"
               "garbage line\n"
               "\n"
               "+000B00 trailing words\n"
               "1234567\n"
               "#comment\n"
               "000800\n");
    for (uint32_t a : {0x000800u, 0x000700u}) record_missed_entry(a);
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_missed_entries(path.c_str()), 0);
    // The first number counts this run's entries, also those already listed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 2 new entry points; " + path + " now lists 6\n");
    // Six digits are a minimum width, so the seven-digit value is kept whole and sorts last.
    EXPECT_EQ(read_file(), "000700\n000800\n000900\n000A00\n000B00\n1234567\n");
}

TEST_F(statistics, long_lines_are_read_in_pieces) {
    // A piece of 63 characters holds nothing but blanks and must add no entry; the remainder still
    // parses as ABCDEF.
    write_file(std::string(63, ' ') + "ABCDEF\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_missed_entries(path.c_str()), 0);
    // Fetching the text ends the capture; the message itself is not checked here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(), "ABCDEF\n");
}

TEST_F(statistics, unwritable_file_returns_minus_one_with_a_warning) {
    record_missed_entry(0x000800);
    const std::string dir = testing::TempDir();
    testing::internal::CaptureStderr();
    // A directory cannot be opened as a file for writing, so this fails even though the path
    // exists.
    EXPECT_EQ(write_missed_entries(dir.c_str()), -1);
    EXPECT_EQ(write_missed_entries("/nonexistent-dir/missed.txt"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: cannot write the missed-entry list " + dir +
                  "\n"
                  "warning: cannot write the missed-entry list /nonexistent-dir/missed.txt\n");
}

TEST(compare_u32, orders_as_unsigned) {
    struct {
        uint32_t a, b;
        int result;
    } cases[] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {0xFFFFFFFF, 0, 1}, {0x80000000, 0x7FFFFFFF, 1}};
    for (const auto& c : cases) EXPECT_EQ(compare_u32(&c.a, &c.b), c.result) << c.a << " " << c.b;
}

} // namespace
