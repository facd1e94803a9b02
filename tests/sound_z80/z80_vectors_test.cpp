// Runs every single-instruction vector file against the core: registers,
// flags, wz, memory, port accesses and T-states.
#include "tests/common/test_data.h"
#include "tests/sound_z80/z80_test_machine.h"
#include "tests/sound_z80/z80_vector_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string vector_suffix = ".bin.gz";

// Fields the core settles differently from the reference model; the core's
// own rule for each is asserted in z80_settled_rules_test.cpp. F bits are
// S Z Y H X P/V N C from bit 7 down.
enum : uint8_t { mask_wz = 1, mask_im = 2, mask_iff1 = 4, mask_port_high = 8 };
constexpr uint8_t f_s = 0x80, f_y = 0x20, f_h = 0x10, f_x = 0x08, f_pv = 0x04, f_n = 0x02, f_c = 0x01;
// 0xBF. Z stays compared even for block I/O, where it tells whether B reached 0.
constexpr uint8_t f_all_but_z = f_s | f_y | f_h | f_x | f_pv | f_n | f_c;

// Decided for each test after the instruction has run, from the core's pc and the vector's first
// port access.
enum class mask_when {
    always,
    repeating,   // the step runs the instruction again (pc back at it)
    port_low_ff, // the port's low byte is 0xFF
};

// An entry applies when the file is listed and the condition holds. Entries add up: a repeating
// ed_b3 test matches three of them, leaving only Z compared in F and skipping wz and the port's
// high byte.
struct vector_mask {
    std::vector<std::string> files;
    uint8_t f_bits; // flag bits not compared
    uint8_t fields; // mask_* fields not compared
    mask_when when;
    const char* reason;
};

// clang-format off
const std::vector<vector_mask> vector_masks = {
    {{"37", "3f", "dd_37", "dd_3f", "fd_37", "fd_3f"}, f_y | f_x, 0, mask_when::always,
     "SCF and CCF take Y and X from A; the vectors mix in an internal latch (q) the core does not keep"},
    {{"ed_b0", "ed_b8", "ed_b1", "ed_b9"}, f_y | f_x, 0, mask_when::repeating,
     "while LDIR, LDDR, CPIR and CPDR repeat, the vectors take Y and X from the program counter"},
    {{"ed_a2", "ed_aa", "ed_b2", "ed_ba", "ed_a3", "ed_ab", "ed_b3", "ed_bb"}, f_all_but_z, 0, mask_when::always,
     "block I/O changes only Z and N (N = 1); the vectors derive the other flags from the byte moved"},
    {{"ed_a2", "ed_aa", "ed_b2", "ed_ba", "ed_ab", "ed_bb"}, 0, mask_wz, mask_when::always,
     "block I/O sets wz from the decremented B, +1 for INI and -2 for IND/OUTD, and a repeat keeps it"},
    {{"ed_b3"}, 0, mask_wz, mask_when::repeating,
     "a repeating OTIR keeps the wz of its OUTI step; the vectors set it from the program counter"},
    {{"ed_a3", "ed_ab", "ed_b3", "ed_bb"}, 0, mask_port_high, mask_when::always,
     "OUTI, OUTD, OTIR and OTDR write the port before B counts down, so the high byte is the old B"},
    {{"ed_40", "ed_48", "ed_50", "ed_58", "ed_60", "ed_68", "ed_70", "ed_78"}, f_y | f_x, 0, mask_when::always,
     "IN r,(C) keeps Y and X; the vectors take them from the byte read"},
    {{"ed_40", "ed_48", "ed_50", "ed_58", "ed_60", "ed_68", "ed_70",
      "ed_41", "ed_49", "ed_51", "ed_59", "ed_61", "ed_69", "ed_71"}, 0, mask_wz, mask_when::always,
     "of the (C) forms only IN A,(C) and OUT (C),A set wz"},
    {{"db", "dd_db", "fd_db"}, 0, mask_wz, mask_when::port_low_ff,
     "IN A,(n) sets wz to A x 256 + ((n + 1) AND 0xFF); for n = 0xFF the vectors carry into the high byte"},
    {{"ed_57", "ed_5f"}, f_y | f_x, 0, mask_when::always,
     "LD A,I and LD A,R keep Y and X; the vectors take them from the value loaded"},
    {{"ed_4d"}, 0, mask_iff1, mask_when::always,
     "RETI leaves iff1 alone (only RETN copies iff2 into it)"},
    {{"ed_4e", "ed_6e"}, 0, mask_im, mask_when::always,
     "ED 4E and ED 6E are undefined here (reported, no effect); the vectors treat them as IM 0"},
};
// clang-format on

struct file_result {
    int passed = 0;
    int total = 0;
};

bool port_uses_a(const std::string& name) {
    // The last two characters are the opcode, so "db", "dd_db" and "fd_db" all match. The name
    // needs at least two characters, or substr throws.
    std::string base = name.substr(name.size() - 2);
    return base == "db" || base == "d3"; // IN A,(n) and OUT (n),A put A on the high byte
}

void load_state(z80_test_machine& m, const z80_vector_state& state) {
    // Must come first: the reset also installs the callbacks and the context, and the assignments
    // below then replace the register values it left.
    z80_machine_reset(m);
    zcpu_state& cpu = m.cpu;
    const z80_vector_regs& s = state.regs;
    cpu.pc = s.pc;
    cpu.sp = s.sp;
    cpu.a = uint8_t(s.a), cpu.b = uint8_t(s.b), cpu.c = uint8_t(s.c), cpu.d = uint8_t(s.d);
    cpu.e = uint8_t(s.e), cpu.h = uint8_t(s.h), cpu.l = uint8_t(s.l);
    z80_set_f_byte(cpu, uint8_t(s.f));
    cpu.i = uint8_t(s.i), cpu.r = uint8_t(s.r), cpu.wz = s.wz, cpu.ix = s.ix, cpu.iy = s.iy;
    // The alternate registers are stored as pairs with the first register in the high byte: af_alt
    // 0x12FF gives a_alt 0x12 and f_alt 0xFF.
    cpu.a_alt = s.af_alt >> 8, cpu.f_alt = s.af_alt & 0xFF, cpu.b_alt = s.bc_alt >> 8;
    cpu.c_alt = s.bc_alt & 0xFF, cpu.d_alt = s.de_alt >> 8, cpu.e_alt = s.de_alt & 0xFF;
    cpu.h_alt = s.hl_alt >> 8, cpu.l_alt = s.hl_alt & 0xFF;
    cpu.irq_mode = uint8_t(s.im);
    cpu.iff1 = s.iff1 & 1;
    cpu.iff2 = s.iff2 & 1;
    cpu.ei_delay = 0; // the vectors' ei, p and q latches are not kept by the core
    // Written directly and not through the memory callback, so the touched list and the write log
    // hold only what the core itself accesses.
    for (const auto& [address, value] : state.ram) m.memory[address] = value;
}

// Runs one test; returns the mismatches, empty when it passes.
std::string run_vector(z80_test_machine& m, const std::string& file, const z80_vector& test) {
    // Expects a machine with zeroed memory and empty logs, which the end of this function restores
    // for the next test.
    load_state(m, test.initial);
    // Only the reads are queued, in order, so the core receives the bytes the vector expects. A
    // read beyond them gets 0xFF and shows up in the port count.
    for (const z80_vector_port& p : test.ports)
        if (!p.is_write) m.port_replies.push_back(p.value);
    // T-states are checked as a difference, so the counter's starting value does not matter.
    uint32_t start = m.cpu.cycles;
    zcpu_run_instruction(m.cpu);
    const zcpu_state& cpu = m.cpu;

    // An LDIR at 0x2100 ends at 0x2100 while it repeats and at 0x2102 when it is done. This trusts
    // the core's pc, but pc is compared without a mask below, so a wrong repeat still fails.
    bool repeating = cpu.pc == test.initial.regs.pc;
    uint8_t f_mask = 0xFF, field_mask = 0;
    for (const auto& mask : vector_masks) {
        if (std::find(mask.files.begin(), mask.files.end(), file) == mask.files.end()) continue;
        if (mask.when == mask_when::repeating && !repeating) continue;
        // The empty test comes first because ports[0] is read next. For IN A,(n) with A = 0x12,
        // the address 0x12FF applies the mask and 0x12FE does not.
        if (mask.when == mask_when::port_low_ff &&
            (test.ports.empty() || (test.ports[0].address & 0xFF) != 0xFF))
            continue;
        // Masks only accumulate: each matching entry clears more F bits and adds more skipped
        // fields, so their order in the table is irrelevant.
        f_mask &= uint8_t(~mask.f_bits);
        field_mask |= mask.fields;
    }

    std::string errors;
    // Collects every mismatch instead of stopping at the first, so one message shows the whole
    // difference. Values print in hexadecimal, T-states and counts included.
    auto check = [&](const std::string& field, int got, int want) {
        if (got == want) return;
        char values[32];
        std::snprintf(values, sizeof values, "=%04X(want %04X)", got, want);
        errors += " " + field + values;
    };
    const z80_vector_regs& s = test.final.regs;
    check("pc", cpu.pc, s.pc);
    check("sp", cpu.sp, s.sp);
    check("a", cpu.a, s.a), check("b", cpu.b, s.b), check("c", cpu.c, s.c), check("d", cpu.d, s.d);
    check("e", cpu.e, s.e), check("h", cpu.h, s.h), check("l", cpu.l, s.l);
    // The same bits are cleared on both sides, so a masked flag can never differ.
    check("f", z80_f_byte(cpu) & f_mask, s.f & f_mask);
    check("i", cpu.i, s.i), check("r", cpu.r, s.r);
    check("ix", cpu.ix, s.ix), check("iy", cpu.iy, s.iy);
    if (!(field_mask & mask_wz)) check("wz", cpu.wz, s.wz);
    check("af_", cpu.a_alt << 8 | cpu.f_alt, s.af_alt);
    check("bc_", cpu.b_alt << 8 | cpu.c_alt, s.bc_alt);
    check("de_", cpu.d_alt << 8 | cpu.e_alt, s.de_alt);
    check("hl_", cpu.h_alt << 8 | cpu.l_alt, s.hl_alt);
    if (!(field_mask & mask_im)) check("im", cpu.irq_mode, s.im);
    if (!(field_mask & mask_iff1)) check("iff1", cpu.iff1, s.iff1);
    check("iff2", cpu.iff2, s.iff2);
    check("tstates", int(cpu.cycles - start), test.tstates);

    // Memory: the listed bytes hold their final values; nothing else is touched.
    std::vector<int> listed;
    // Addresses in both lists appear twice, which is harmless: the list is only searched and used
    // for zeroing.
    for (const auto* ram : {&test.initial.ram, &test.final.ram})
        for (const auto& cell : *ram) listed.push_back(cell.first);
    for (const auto& [address, value] : test.final.ram) {
        char cell[16];
        std::snprintf(cell, sizeof cell, "mem[%04X]", address);
        check(cell, m.memory[address], value);
    }
    // Reads count as touches as well, so a stray fetch or dummy read fails the test. The wanted
    // value -1 equals no 16-bit address, so the check always reports, printing FFFFFFFF as the
    // wanted value.
    for (uint16_t address : m.touched_list)
        if (std::find(listed.begin(), listed.end(), address) == listed.end())
            check("unlisted access at", address, -1);

    // Ports, in order; the high byte is A or B as the instruction puts it there.
    check("port count", int(m.ports.size()), int(test.ports.size()));
    // Stops at the shorter list; the count check above has already reported a difference in
    // length.
    for (size_t k = 0; k < std::min(m.ports.size(), test.ports.size()); ++k) {
        const z80_port_access& got = m.ports[k];
        const z80_vector_port& want = test.ports[k];
        // A and B were logged at the moment of the access, so an IN that then overwrites A, or a
        // block instruction that then counts B down, does not disturb the high byte.
        int high = port_uses_a(file) ? got.a : got.b;
        // With the mask, the wanted high byte is copied in, so only the low byte can differ. For
        // OUTI with B = 0x12 and C = 0x34 the core's 0x1234 meets a wanted 0x1134: the masked
        // address becomes 0x1134 and matches.
        int got_address =
            (field_mask & mask_port_high) ? (want.address & 0xFF00) | got.port : high << 8 | got.port;
        check("port", got_address, want.address);
        check("port value", got.value, want.value);
        check("port write", got.is_write, want.is_write);
    }

    // The clear below zeroes only touched addresses. Listed bytes that the core never accessed
    // were loaded without a touch and would leak into the next test, so they are zeroed here.
    for (int address : listed) m.memory[address] = 0;
    z80_machine_clear(m);
    return errors;
}

// The vector files of the ED codes that the core treats as undefined.
const std::vector<std::string> undefined_ed_files = {"ed_4e", "ed_6e", "ed_77", "ed_7f"};

file_result run_file(const std::string& folder, const std::string& name) {
    // "ed_4e.bin.gz" becomes "ed_4e", the form used in the mask table.
    std::string file = name.substr(0, name.find('.'));
    std::vector<z80_vector> tests;
    std::string error;
    file_result result;
    if (!read_z80_vector_file(folder + "/" + name, tests, error)) {
        ADD_FAILURE() << error;
        // Returns 0 of 0, which the group does not count as a passed file. The return precedes the
        // capture of standard error, so no capture is left open.
        return result;
    }
    testing::internal::CaptureStderr();
    int shown = 0;
    // One machine serves the whole file, which avoids allocating 64 KB of memory for every test;
    // run_vector cleans up after itself.
    z80_test_machine m;
    for (const z80_vector& test : tests) {
        ++result.total;
        std::string errors = run_vector(m, file, test);
        if (errors.empty()) {
            ++result.passed;
        } else if (shown++ < 3) {
            // Only the first three failing tests of a file are printed; the rest still lower the
            // passed count.
            ADD_FAILURE() << test.name << ":" << errors;
        }
    }
    // Each run of an undefined ED code prints one line; nothing else prints.
    std::string printed = testing::internal::GetCapturedStderr();
    std::string expected;
    if (std::find(undefined_ed_files.begin(), undefined_ed_files.end(), file) != undefined_ed_files.end()) {
        // For "ed_4e" the code is "4E", and the expected text is the line "unknown ED opcode: 4E"
        // once per test.
        std::string code = file.substr(3);
        std::transform(code.begin(), code.end(), code.begin(), ::toupper);
        for (int k = 0; k < result.total; ++k) expected += "unknown ED opcode: " + code + "\n";
    }
    // Compared for every file: for the others the expected text is empty, so an unexpected report
    // from the core fails too.
    EXPECT_EQ(printed, expected) << "standard error of " << file;
    return result;
}

// The group of a vector file by its prefix; every file falls in one group.
std::string group_of(const std::string& name) {
    // The longer prefixes must come first, or "dd_" would claim the "dd_cb" files. "dd_cb" becomes
    // group "ddcb", "dd_37" falls in "dd", and a bare "37" in "main".
    for (const char* prefix : {"dd_cb", "fd_cb", "cb_", "ed_", "dd_", "fd_"})
        if (name.starts_with(prefix)) {
            std::string group = prefix;
            group.erase(std::remove(group.begin(), group.end(), '_'), group.end());
            return group;
        }
    return "main";
}

// Runs every file of the group and prints the counts.
void run_group(const std::string& group) {
    const std::string folder = test_data_folder("z80");
    std::vector<std::string> files = test_data_files(folder, vector_suffix);
    // Without the two emptiness checks, missing data would pass as 0 of 0. The first catches a
    // folder without vector files, the second a group without any.
    ASSERT_FALSE(files.empty()) << no_test_data(folder, vector_suffix);
    std::erase_if(files, [&](const std::string& name) { return group_of(name) != group; });
    ASSERT_FALSE(files.empty()) << "no vector files of the " << group << " group in " << folder;
    int passed = 0, total = 0, files_passed = 0;
    for (const std::string& name : files) {
        file_result r = run_file(folder, name);
        passed += r.passed;
        total += r.total;
        // The total > 0 condition keeps an unreadable file, which reports 0 of 0, from counting as
        // passed.
        files_passed += r.total > 0 && r.passed == r.total;
    }
    std::printf("[z80 vectors] %-6s %4d/%zu files, %6d/%d tests passed\n", group.c_str(), files_passed,
                files.size(), passed, total);
    EXPECT_EQ(passed, total);
    // An unreadable file adds nothing to either test count, so only the file count reveals it
    // here.
    EXPECT_EQ(files_passed, int(files.size()));
}

// Each name that group_of can return needs its own test in this list, or the files of that group
// would never run.
TEST(z80_vectors, unprefixed) { run_group("main"); }
TEST(z80_vectors, cb_group) { run_group("cb"); }
TEST(z80_vectors, ed_group) { run_group("ed"); }
TEST(z80_vectors, dd_group) { run_group("dd"); }
TEST(z80_vectors, fd_group) { run_group("fd"); }
TEST(z80_vectors, ddcb_group) { run_group("ddcb"); }
TEST(z80_vectors, fdcb_group) { run_group("fdcb"); }

} // namespace
