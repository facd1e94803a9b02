// The whole program with translated routines: the test builds of main and the
// host over routine_program.s's entry table, run as processes on a ROM set
// that holds the program where its routines expect it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/common/file_bytes.h"
#include "tests/generated/program_routines.h"
#include "tests/host_startup/scratch_dir.h"
#include "tests/runtime/minimal_rom_set.h"
#include "tests/runtime/program_process.h"

namespace {

constexpr uint32_t system_stub = 0xC00400;

// The system program: the program's vectors, except that reset enters a stub
// that kicks the watchdog and jumps to the program, and level 3 goes to the
// program's handler, since the machine acknowledges level 3 with bit 0, the
// value that handler writes. The level 3 of the reset is taken once the
// program's ANDI lowers the mask; its STOP then waits for the watchdog reset.
std::vector<uint16_t> system_program(const std::vector<uint8_t>& image) {
    std::vector<uint16_t> words(0x600 / 2, 0);
    for (size_t i = 0; i < 64; ++i) words[i] = static_cast<uint16_t>(image[2 * i] << 8 | image[2 * i + 1]);
    auto put_long = [&](uint32_t offset, uint32_t value) {
        words[offset / 2] = static_cast<uint16_t>(value >> 16);
        words[offset / 2 + 1] = static_cast<uint16_t>(value);
    };
    put_long(1 * 4, system_stub);
    put_long(27 * 4, program_level1);
    const uint16_t stub[] = {
        0x13C0, 0x0030, 0x0001, // move.b d0, $300001 (watchdog)
        0x4EF9, 0x0000, 0x0400, // jmp $000400
    };
    std::copy(std::begin(stub), std::end(stub), words.begin() + (system_stub & 0xFFFF) / 2);
    return words;
}

class program_run : public ::testing::Test {
  protected:
    scratch_dir dir;

    void SetUp() override {
        const std::vector<uint8_t> image = read_file_bytes(ROUTINE_PROGRAM_BIN);
        ASSERT_GT(image.size(), program_level1) << ROUTINE_PROGRAM_BIN;
        write_minimal_rom_set(dir.path(), system_program(image));
        // The first program ROM holds the program, stored byte-swapped.
        std::vector<uint8_t> rom(0x100000, 0);
        for (size_t i = 0; i < image.size(); ++i) rom[i ^ 1] = image[i];
        write_file(dir.file("563-p1.p1"), rom);
    }

    program_result run(const char* program, std::vector<std::string> extra,
                       std::vector<std::string> environment = {"VT_PROFILE"}) {
        std::vector<std::string> args = {"--rom-path", dir.path(), "--headless"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(program, args, environment);
    }
};

const char* const native_exec_line =
    "[exec] native blocks 7, native instructions 70, interpreted instructions 3 "
    "(95.89% native), 2 uncovered entry points\n";

// One pass of the program in the first frame: seven routine calls of 70
// instructions in all; the stub's two instructions and the STOP interpreted,
// from two missed entries.
TEST_F(program_run, startup_and_statistics_lines_say_how_the_program_ran) {
    const struct {
        std::vector<std::string> args;
        std::string startup_line, exec_line;
    } cases[] = {
        {{"--frames", "1"}, "[skelwyn] tarrow: 10 recompiled entry points\n", native_exec_line},
        {{"--frames", "1", "--interp"},
         "[skelwyn] tarrow: 10 recompiled entry points, interpreter only\n",
         "[exec] native blocks 0, native instructions 0, interpreted instructions 0 (0.00% native), "
         "0 uncovered entry points\n"},
    };
    for (const auto& c : cases) {
        const program_result r = run(SKELWYN_ROUTINES, c.args);
        const std::string label = c.args.back();
        EXPECT_EQ(r.exit_code, 0) << label << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(c.startup_line, 0), 0u) << label << "\n" << r.err;
        EXPECT_NE(r.err.find(c.exec_line), std::string::npos) << label << "\n" << r.err;
        EXPECT_EQ(r.err.find("[verify]"), std::string::npos) << label << "\n" << r.err;
        EXPECT_EQ(r.err.find("[profile]"), std::string::npos) << label << "\n" << r.err;
    }
}

// Ten frames: the pass of the first frame and a second one after the
// watchdog reset; the host verifies every routine call of both.
TEST_F(program_run, verify_checks_every_native_block_without_a_mismatch) {
    const program_result r = run(SKELWYN_ROUTINES, {"--frames", "10", "--verify"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("[verify] 14 blocks checked, 0 mismatches\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[exec] native blocks 14, native instructions 140, interpreted instructions 6 "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("MISMATCH"), std::string::npos) << r.err;
}

// Two wrong routines, each in one flag alone: the main routine's fill loop sets
// X where the interpreter clears it, and the subroutine's last MOVEQ sets C. A
// comparison that leaves out either flag misses one of the two reports. The
// run goes on and ends normally.
TEST_F(program_run, verify_reports_a_routine_wrong_in_x_alone_and_one_wrong_in_c_alone) {
    const program_result r = run(SKELWYN_WRONG_ROUTINE, {"--frames", "1", "--verify"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.rfind("[skelwyn] tarrow: 2 recompiled entry points\n", 0), 0u) << r.err;
    // Parenthesised: each part is several lines joined on purpose.
    const char* const report_parts[] = {
        ("[verify] MISMATCH in block entered at $000400 (29 instructions)\n"
         "  SR native 2710 interp 2700 (XNZVC)\n"
         "    000400  lea     $100000.l, A0\n"),
        ("    000418  jsr     $500(PC)\n"
         "[verify] MISMATCH in block entered at $000500 (26 instructions)\n"
         "  SR native 2705 interp 2704 (XNZVC)\n"
         "    000500  move.w  #$1234, D3\n"),
        ("    00053A  rts\n"
         "[verify] 2 blocks checked, 2 mismatches\n"),
    };
    for (const char* part : report_parts) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

TEST_F(program_run, dump_misses_merges_the_missed_entries_into_the_file) {
    const std::string unwritable = dir.file("no-dir/misses.txt");
    const struct {
        std::string path, earlier, written, message;
    } cases[] = {
        {dir.file("new.txt"), "", "00043C\nC00400\n",
         "[exec] 2 new entry points; " + dir.file("new.txt") + " now lists 2\n"},
        // Merged, sorted, without duplicates; a line without a number is dropped.
        {dir.file("old.txt"), "C00400\n  0x100\nnot a number\n00043C\n1000000\n",
         "000100\n00043C\nC00400\n1000000\n",
         "[exec] 2 new entry points; " + dir.file("old.txt") + " now lists 4\n"},
        // A file that cannot be written: a warning names it, the run still ends well.
        {unwritable, "", "", "warning: cannot write the missed-entry list " + unwritable + "\n"},
    };
    for (const auto& c : cases) {
        if (!c.earlier.empty()) dir.write_text(std::filesystem::path(c.path).filename(), c.earlier);
        const program_result r = run(SKELWYN_ROUTINES, {"--frames", "1", "--dump-misses", c.path});
        EXPECT_EQ(r.exit_code, 0) << c.path << "\n" << r.err;
        std::ifstream in(c.path);
        const std::string written{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(written, c.written) << c.path;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.written.empty()) {
            EXPECT_EQ(r.err.find("new entry points"), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// VT_PROFILE, whatever its value: the interpreted entries, most interpreted
// first, each once, before the statistics.
TEST_F(program_run, profile_lists_the_interpreted_entries) {
    const program_result r = run(SKELWYN_ROUTINES, {"--frames", "1"}, {"VT_PROFILE="});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string all = "[skelwyn] tarrow: 10 recompiled entry points\n"
                      "[profile]          2 interpreted from $C00400  move.b  D0, $300001.l\n"
                      "[profile]          1 interpreted from $00043C  stop    #$2700\n";
    all += native_exec_line;
    EXPECT_EQ(r.err, all);
}

} // namespace
