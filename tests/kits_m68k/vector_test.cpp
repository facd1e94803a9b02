// Every single-instruction 68000 vector (bar those that raise an address
// error) run through the kit: registers, SR, PC, memory and cycles must match,
// except the fields of the mask table below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "kits/m68k/m68k.h"
#include "tests/common/test_data.h"
#include "tests/kits_m68k/test_bus.h"
#include "tests/kits_m68k/vector_file.h"

namespace {

const std::string vector_dir = test_data_folder("m68000");
const std::string vector_suffix = ".bin.gz";

// SR bits
constexpr uint16_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// When a mask applies, judged from the test itself.
enum class when {
    always,
    trapped,     // the instruction took its exception (it read the vector)
    not_trapped, // it did not
    overflow,    // the chip reports a quotient overflow (V set, no exception)
    invalid_bcd, // ABCD/SBCD with a byte operand that is not valid BCD
};

struct mask_rule {
    const char* group;
    when condition;
    uint16_t sr_bits; // SR bits not compared
    bool cycles;      // cycle count not compared
    bool result;      // destination register and memory not compared
    const char* reason;
};

// The one table of fields in which the kit deliberately differs from the chip
// that produced the vectors: values that generated code must reproduce
// exactly, so the kit fixes them instead of modelling the chip. (Zero
// divisors and DIVS of 0x80000000 by -1 do not occur among the vectors run;
// fixed_results_test covers them.)
const mask_rule masks[] = {
    // group  when                 SR bits not compared  cycles result reason
    {"ABCD", when::always, N | V, false, false,
     "N and V (undefined on the chip) follow the kit's fixed rule"},
    {"ABCD", when::invalid_bcd, X | N | Z | V | C, false, true,
     "non-BCD operands follow the kit's fixed rule"},
    {"SBCD", when::always, N | V, false, false,
     "N and V (undefined on the chip) follow the kit's fixed rule"},
    {"SBCD", when::invalid_bcd, X | N | Z | V | C, false, true,
     "non-BCD operands follow the kit's fixed rule"},
    {"DIVU", when::always, 0, true, false, "fixed 140 + EA cycles whatever the operands"},
    {"DIVU", when::overflow, N | Z | C, false, false, "on overflow only V changes"},
    {"DIVS", when::always, 0, true, false, "fixed 158 + EA cycles whatever the operands"},
    {"DIVS", when::overflow, N | Z | C, false, false, "on overflow only V changes"},
    {"CHK", when::not_trapped, N, false, false, "N is set only when CHK traps"},
    {"CHK", when::trapped, 0, true, false, "a trap costs 10 + EA + 40"},
};
// Not a mask but a known flaw of the vectors: after a STOP that stops the CPU
// the vectors give the address just past STOP (no prefetch follows), not + 4.

std::string group_of(const std::string& file) { return file.substr(0, file.find('.')); }

bool reads(const vector_test& t, uint32_t address) {
    for (const auto& tr : t.transactions)
        if (tr.kind == 2 && (tr.address & 0xFFFFFE) == address) return true;
    return false;
}

bool has_address_error(const vector_test& t) {
    for (const auto& tr : t.transactions)
        if (tr.kind == 4 || tr.kind == 5) return true;
    return false;
}

uint32_t opcode_of(const vector_test& t) { return t.initial.prefetch[0] & 0xFFFF; }

uint8_t initial_byte(const vector_test& t, uint32_t address) {
    address &= 0xFFFFFF;
    for (const auto& [a, w] : t.initial.ram)
        if (a == (address & ~1u)) return static_cast<uint8_t>(address & 1 ? w : w >> 8);
    return 0;
}

bool valid_bcd(uint32_t b) { return (b & 0x0F) <= 9 && ((b >> 4) & 0x0F) <= 9; }

// The two byte operands of ABCD/SBCD, from the initial state.
bool bcd_operands_valid(const vector_test& t) {
    uint32_t op = opcode_of(t), ry = op & 7, rx = (op >> 9) & 7;
    const uint32_t* r = t.initial.regs;
    if (!(op & 8)) return valid_bcd(r[v_d0 + ry] & 0xFF) && valid_bcd(r[v_d0 + rx] & 0xFF);
    uint32_t a[8];
    for (int i = 0; i < 7; ++i) a[i] = r[v_a0 + i];
    a[7] = (r[v_sr] & 0x2000) ? r[v_ssp] : r[v_usp];
    a[ry] -= ry == 7 ? 2 : 1;
    uint32_t src = initial_byte(t, a[ry]);
    a[rx] -= rx == 7 ? 2 : 1;
    return valid_bcd(src) && valid_bcd(initial_byte(t, a[rx]));
}

bool applies(when w, const std::string& group, const vector_test& t) {
    bool chk = group == "CHK";
    uint32_t vector_address = chk ? 0x18 : 0x14;
    switch (w) {
    case when::always: return true;
    case when::trapped: return reads(t, vector_address);
    case when::not_trapped: return !reads(t, vector_address);
    case when::overflow: return !reads(t, 0x14) && (t.final.regs[v_sr] & V);
    case when::invalid_bcd: return !bcd_operands_valid(t);
    }
    return false;
}

struct compare_mask {
    uint16_t sr_bits = 0;
    bool cycles = false;
    bool result = false;
};

compare_mask mask_for(const std::string& group, const vector_test& t) {
    compare_mask m;
    for (const mask_rule& rule : masks) {
        if (group != rule.group || !applies(rule.condition, group, t)) continue;
        m.sr_bits |= rule.sr_bits;
        m.cycles |= rule.cycles;
        m.result |= rule.result;
    }
    return m;
}

void load_state(const vector_state& s) {
    for (const auto& [address, word] : s.ram) bus_poke16(address, word);
    m68k_set_reg(M68K_REG_SR, s.regs[v_sr]);
    for (int i = 0; i < 15; ++i) m68k_set_reg(static_cast<m68k_register_t>(M68K_REG_D0 + i), s.regs[i]);
    m68k_set_reg(M68K_REG_USP, s.regs[v_usp]);
    m68k_set_reg(M68K_REG_ISP, s.regs[v_ssp]);
    m68k_set_reg(M68K_REG_PC, s.regs[v_pc] - 4); // the vectors' PC runs 4 ahead (prefetch)
    m68k_set_stop_state(0);
    m68k_set_irq(0);
}

// Runs one test; returns an empty string when it matches, else what differs.
std::string run_one(const std::string& group, const vector_test& t) {
    load_state(t.initial);
    bus_log_start();
    int cycles = m68k_execute(1);
    bus_log_stop();
    compare_mask m = mask_for(group, t);
    uint32_t dest_reg = (opcode_of(t) >> 9) & 7;

    std::string diff;
    char line[160];
    auto check = [&](const char* what, uint32_t got, uint32_t want) {
        if (got == want) return;
        std::snprintf(line, sizeof line, " %s=%08X want %08X;", what, got, want);
        diff += line;
    };
    const uint32_t* want = t.final.regs;
    static const char* const names[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                        "A0", "A1", "A2", "A3", "A4", "A5", "A6"};
    for (int i = 0; i < 15; ++i) {
        if (m.result && i == static_cast<int>(dest_reg)) continue;
        check(names[i], m68k_get_reg(nullptr, static_cast<m68k_register_t>(i)), want[i]);
    }
    check("USP", m68k_get_reg(nullptr, M68K_REG_USP), want[v_usp]);
    check("SSP", m68k_get_reg(nullptr, M68K_REG_ISP), want[v_ssp]);
    check("SR", m68k_get_reg(nullptr, M68K_REG_SR) & ~m.sr_bits, want[v_sr] & ~m.sr_bits);
    uint32_t pc = m68k_get_reg(nullptr, M68K_REG_PC);
    check("PC", m68k_stop_state() ? pc : pc + 4, want[v_pc]);
    if (!m.cycles) check("cycles", static_cast<uint32_t>(cycles), t.cycles);

    // Every listed word, and no write outside them.
    for (const auto& [address, word] : t.final.ram) {
        if (m.result) continue;
        check(("mem " + std::to_string(address)).c_str(), bus_peek16(address), word);
    }
    for (const bus_event& e : bus_log()) {
        if (e.kind != bus_kind::write8 && e.kind != bus_kind::write16 && e.kind != bus_kind::write32)
            continue;
        uint32_t first = e.address & 0xFFFFFE, last = e.kind == bus_kind::write32 ? first + 2 : first;
        for (uint32_t a = first; a <= last; a += 2) {
            bool listed = false;
            for (const auto& [address, word] : t.final.ram) listed |= address == (a & 0xFFFFFE);
            if (!listed) check("stray write", a, 0xFFFFFFFF);
        }
    }
    // Leave the bus clean for the next test.
    for (const auto& [address, word] : t.initial.ram) bus_poke16(address, 0);
    for (const auto& [address, word] : t.final.ram) bus_poke16(address, 0);
    for (const bus_event& e : bus_log()) bus_poke32(e.address & 0xFFFFFE, 0);
    return diff;
}

std::vector<std::string> vector_files() { return test_data_files(vector_dir, vector_suffix); }

TEST(m68000_vectors, data_present) {
    ASSERT_FALSE(vector_files().empty()) << no_test_data(vector_dir, vector_suffix);
    EXPECT_GE(vector_files().size(), 100u) << "in " << vector_dir;
}

class vector_group : public testing::TestWithParam<std::string> {};

TEST_P(vector_group, matches_the_chip) {
    const std::string file = GetParam();
    const std::string group = group_of(file);
    std::vector<vector_test> tests;
    std::string error;
    ASSERT_TRUE(read_vector_file(vector_dir + "/" + file, tests, error)) << error;
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    int run = 0, passed = 0, skipped = 0, reported = 0;
    for (const vector_test& t : tests) {
        if (has_address_error(t)) {
            ++skipped;
            continue;
        }
        ++run;
        std::string diff = run_one(group, t);
        if (diff.empty()) {
            ++passed;
        } else if (reported++ < 10) {
            ADD_FAILURE() << t.name << ":" << diff;
        }
    }
    std::printf("[ %-12s ] %4d of %4d passed (%d skipped: address error)\n", file.c_str(), passed, run,
                skipped);
    EXPECT_EQ(passed, run);
    EXPECT_GT(run, 0);
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string n = info.param.substr(0, info.param.size() - vector_suffix.size());
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(m68000, vector_group, testing::ValuesIn(vector_files()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(vector_group);

} // namespace
