// Runs every single-instruction vector file against the core: registers,
// flags, wz, memory, port accesses and T-states.
#include "tests/sound_z80/z80_test_machine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path vector_dir = fs::path(SKELWYN_TESTDATA_DIR) / "z80";

// Fields the core settles differently from the reference model; the core's
// own rule for each is asserted in z80_settled_rules_test.cpp. F bits are
// S Z Y H X P/V N C from bit 7 down.
enum : uint8_t { mask_wz = 1, mask_im = 2, mask_iff1 = 4, mask_port_high = 8 };
constexpr uint8_t f_s = 0x80, f_y = 0x20, f_h = 0x10, f_x = 0x08, f_pv = 0x04, f_n = 0x02, f_c = 0x01;
constexpr uint8_t f_all_but_z = f_s | f_y | f_h | f_x | f_pv | f_n | f_c;

enum class mask_when {
    always,
    repeating,   // the step runs the instruction again (pc back at it)
    port_low_ff, // the port's low byte is 0xFF
};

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

std::string read_gzip(const fs::path& path) {
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    gzclose(file);
    return text;
}

bool port_uses_a(const std::string& name) {
    std::string base = name.substr(name.size() - 2);
    return base == "db" || base == "d3"; // IN A,(n) and OUT (n),A put A on the high byte
}

void load_state(z80_test_machine& m, const json& s) {
    z80_machine_reset(m);
    zcpu_state& cpu = m.cpu;
    cpu.pc = s["pc"];
    cpu.sp = s["sp"];
    cpu.a = s["a"], cpu.b = s["b"], cpu.c = s["c"], cpu.d = s["d"], cpu.e = s["e"], cpu.h = s["h"],
    cpu.l = s["l"];
    uint8_t f = s["f"];
    cpu.flag_s = f >> 7, cpu.flag_z = f >> 6 & 1, cpu.flag_y = f >> 5 & 1, cpu.flag_h = f >> 4 & 1;
    cpu.flag_x = f >> 3 & 1, cpu.flag_pv = f >> 2 & 1, cpu.flag_n = f >> 1 & 1, cpu.flag_c = f & 1;
    cpu.i = s["i"], cpu.r = s["r"], cpu.wz = s["wz"], cpu.ix = s["ix"], cpu.iy = s["iy"];
    uint16_t af = s["af_"], bc = s["bc_"], de = s["de_"], hl = s["hl_"];
    cpu.a_alt = af >> 8, cpu.f_alt = af & 0xFF, cpu.b_alt = bc >> 8, cpu.c_alt = bc & 0xFF;
    cpu.d_alt = de >> 8, cpu.e_alt = de & 0xFF, cpu.h_alt = hl >> 8, cpu.l_alt = hl & 0xFF;
    cpu.irq_mode = s["im"];
    cpu.iff1 = int(s["iff1"]) & 1;
    cpu.iff2 = int(s["iff2"]) & 1;
    cpu.ei_delay = 0; // the vectors' ei, p and q latches are not kept by the core
    for (const auto& cell : s["ram"]) m.memory[int(cell[0])] = uint8_t(int(cell[1]));
}

uint8_t composed_f(const zcpu_state& cpu) {
    return uint8_t(cpu.flag_s << 7 | cpu.flag_z << 6 | cpu.flag_y << 5 | cpu.flag_h << 4 | cpu.flag_x << 3 |
                   cpu.flag_pv << 2 | cpu.flag_n << 1 | cpu.flag_c);
}

// Runs one test; returns the mismatches, empty when it passes.
std::string run_vector(z80_test_machine& m, const std::string& file, const json& test) {
    const json& initial = test["initial"];
    const json& final_state = test["final"];
    load_state(m, initial);
    const json ports = test.value("ports", json::array());
    for (const auto& p : ports)
        if (p[2] == "r") m.port_replies.push_back(uint8_t(int(p[1])));
    uint32_t start = m.cpu.cycles;
    zcpu_run_instruction(m.cpu);
    const zcpu_state& cpu = m.cpu;

    bool repeating = cpu.pc == int(initial["pc"]);
    uint8_t f_mask = 0xFF, field_mask = 0;
    for (const auto& mask : vector_masks) {
        if (std::find(mask.files.begin(), mask.files.end(), file) == mask.files.end()) continue;
        if (mask.when == mask_when::repeating && !repeating) continue;
        if (mask.when == mask_when::port_low_ff && (ports.empty() || (int(ports[0][0]) & 0xFF) != 0xFF))
            continue;
        f_mask &= uint8_t(~mask.f_bits);
        field_mask |= mask.fields;
    }

    std::string errors;
    char line[160];
    auto check = [&](const char* field, int got, int want) {
        if (got == want) return;
        std::snprintf(line, sizeof line, " %s=%04X(want %04X)", field, got, want);
        errors += line;
    };
    const json& s = final_state;
    check("pc", cpu.pc, s["pc"]);
    check("sp", cpu.sp, s["sp"]);
    check("a", cpu.a, s["a"]), check("b", cpu.b, s["b"]), check("c", cpu.c, s["c"]),
        check("d", cpu.d, s["d"]);
    check("e", cpu.e, s["e"]), check("h", cpu.h, s["h"]), check("l", cpu.l, s["l"]);
    check("f", composed_f(cpu) & f_mask, int(s["f"]) & f_mask);
    check("i", cpu.i, s["i"]), check("r", cpu.r, s["r"]);
    check("ix", cpu.ix, s["ix"]), check("iy", cpu.iy, s["iy"]);
    if (!(field_mask & mask_wz)) check("wz", cpu.wz, s["wz"]);
    check("af_", cpu.a_alt << 8 | cpu.f_alt, s["af_"]);
    check("bc_", cpu.b_alt << 8 | cpu.c_alt, s["bc_"]);
    check("de_", cpu.d_alt << 8 | cpu.e_alt, s["de_"]);
    check("hl_", cpu.h_alt << 8 | cpu.l_alt, s["hl_"]);
    if (!(field_mask & mask_im)) check("im", cpu.irq_mode, s["im"]);
    if (!(field_mask & mask_iff1)) check("iff1", cpu.iff1, s["iff1"]);
    check("iff2", cpu.iff2, s["iff2"]);
    check("tstates", int(cpu.cycles - start), test["tstates"]);

    // Memory: the listed bytes hold their final values; nothing else is touched.
    std::vector<int> listed;
    for (const auto* ram : {&initial["ram"], &s["ram"]})
        for (const auto& cell : *ram) listed.push_back(cell[0]);
    for (const auto& cell : s["ram"]) {
        std::snprintf(line, sizeof line, "mem[%04X]", int(cell[0]));
        check(line, m.memory[int(cell[0])], cell[1]);
    }
    for (uint16_t address : m.touched_list)
        if (std::find(listed.begin(), listed.end(), address) == listed.end())
            check("unlisted access at", address, -1);

    // Ports, in order; the high byte is A or B as the instruction puts it there.
    check("port count", int(m.ports.size()), int(ports.size()));
    for (size_t k = 0; k < std::min(m.ports.size(), ports.size()); ++k) {
        const z80_port_access& got = m.ports[k];
        int want_address = ports[k][0];
        int high = port_uses_a(file) ? got.a : got.b;
        int got_address =
            (field_mask & mask_port_high) ? (want_address & 0xFF00) | got.port : high << 8 | got.port;
        check("port", got_address, want_address);
        check("port value", got.value, ports[k][1]);
        check("port write", got.is_write, ports[k][2] == "w");
    }

    for (int address : listed) m.memory[address] = 0;
    z80_machine_clear(m);
    return errors;
}

// The vector files of the ED codes that the core treats as undefined.
const std::vector<std::string> undefined_ed_files = {"ed_4e", "ed_6e", "ed_77", "ed_7f"};

file_result run_file(const fs::path& path) {
    std::string file = path.filename().string();
    file = file.substr(0, file.find('.'));
    json tests = json::parse(read_gzip(path));
    testing::internal::CaptureStderr();
    file_result result;
    int shown = 0;
    z80_test_machine m;
    for (const auto& test : tests) {
        ++result.total;
        std::string errors = run_vector(m, file, test);
        if (errors.empty()) {
            ++result.passed;
        } else if (shown++ < 3) {
            ADD_FAILURE() << std::string(test["name"]) << ":" << errors;
        }
    }
    // Each run of an undefined ED code prints one line; nothing else prints.
    std::string printed = testing::internal::GetCapturedStderr();
    std::string expected;
    if (std::find(undefined_ed_files.begin(), undefined_ed_files.end(), file) != undefined_ed_files.end()) {
        std::string code = file.substr(3);
        std::transform(code.begin(), code.end(), code.begin(), ::toupper);
        for (int k = 0; k < result.total; ++k) expected += "unknown ED opcode: " + code + "\n";
    }
    EXPECT_EQ(printed, expected) << "standard error of " << file;
    return result;
}

// Runs the files whose names `belongs` accepts and prints the counts.
void run_group(const char* group, bool (*belongs)(const std::string&)) {
    if (!fs::is_directory(vector_dir)) GTEST_SKIP() << "Z80 test vectors not found in " << vector_dir;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(vector_dir)) {
        std::string name = entry.path().filename().string();
        if (name.ends_with(".json.gz") && belongs(name)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no vector files for " << group;
    int passed = 0, total = 0, files_passed = 0;
    for (const auto& path : files) {
        file_result r = run_file(path);
        passed += r.passed;
        total += r.total;
        files_passed += r.passed == r.total;
    }
    std::printf("[z80 vectors] %-6s %4d/%zu files, %6d/%d tests passed\n", group, files_passed, files.size(),
                passed, total);
    EXPECT_EQ(passed, total);
}

bool is_main(const std::string& n) { return n.size() == 10; } // "xx.json.gz"
bool is_cb(const std::string& n) { return n.starts_with("cb_"); }
bool is_ed(const std::string& n) { return n.starts_with("ed_"); }
bool is_dd(const std::string& n) { return n.starts_with("dd_") && !n.starts_with("dd_cb"); }
bool is_fd(const std::string& n) { return n.starts_with("fd_") && !n.starts_with("fd_cb"); }
bool is_ddcb(const std::string& n) { return n.starts_with("dd_cb"); }
bool is_fdcb(const std::string& n) { return n.starts_with("fd_cb"); }

TEST(z80_vectors, unprefixed) { run_group("main", is_main); }
TEST(z80_vectors, cb_group) { run_group("cb", is_cb); }
TEST(z80_vectors, ed_group) { run_group("ed", is_ed); }
TEST(z80_vectors, dd_group) { run_group("dd", is_dd); }
TEST(z80_vectors, fd_group) { run_group("fd", is_fd); }
TEST(z80_vectors, ddcb_group) { run_group("ddcb", is_ddcb); }
TEST(z80_vectors, fdcb_group) { run_group("fdcb", is_fdcb); }

} // namespace
