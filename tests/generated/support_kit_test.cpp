// The arithmetic support functions against the interpreter kit: each case
// runs once through the function and once as the equivalent instruction in
// the kit (source or count in D0, destination in D1), and the destination
// register and X N Z V C must agree, the flags left alone included.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "flag_bytes.h"
#include "generated/support_functions.h"
#include "kits/m68k/m68k.h"
#include "tests/kits_m68k/test_bus.h"

namespace {

// Each case overwrites the same word here with its opcode and starts the kit on it.
constexpr uint32_t code_at = 0x1000;
// Only the address matters: the kit's PC standing here shows that the zero divide exception was
// taken.
constexpr uint32_t zero_divide_handler = 0x2000;

struct outcome {
    uint32_t d1;
    uint32_t ccr; // X N Z V C in bits 4-0

    bool operator==(const outcome&) const = default;
};

std::string describe(const outcome& o) {
    std::ostringstream text;
    text << std::hex << "D1=" << o.d1 << " XNZVC=" << ((o.ccr >> 4) & 1) << ((o.ccr >> 3) & 1)
         << ((o.ccr >> 2) & 1) << ((o.ccr >> 1) & 1) << (o.ccr & 1);
    return text.str();
}

// Sets every register that the instruction or its exception can use, so no case depends on the one
// before it.
outcome kit_outcome(uint16_t opcode, uint32_t d0, uint32_t d1, uint32_t ccr) {
    bus_poke16(code_at, opcode);
    m68k_set_reg(M68K_REG_PC, code_at);
    m68k_set_reg(M68K_REG_SR, 0x2700 | ccr);
    // A zero divide pushes its exception frame on this stack; resetting A7 keeps the frames from
    // creeping down through memory over many cases. It comes after SR, which selects the stack
    // pointer that A7 names.
    m68k_set_reg(M68K_REG_A7, 0x8000);
    m68k_set_reg(M68K_REG_D0, d0);
    m68k_set_reg(M68K_REG_D1, d1);
    // The first instruction uses up a budget of one cycle, so exactly one is executed.
    m68k_execute(1);
    return {m68k_get_reg(nullptr, M68K_REG_D1), m68k_get_reg(nullptr, M68K_REG_SR) & 0x1F};
}

// Merges a function's w-bit result into D1 as a routine does.
uint32_t merge(uint32_t d1, uint32_t result, int bytes) {
    // The result is ORed in unmasked on purpose: a function that leaves bits above its size spoils
    // D1 and the comparison shows it. With D1 0x12345678, a byte result of 0xAB gives 0x123456AB,
    // but 0x1AB would give 0x123457AB.
    if (bytes == 1) return (d1 & 0xFFFFFF00) | result;
    if (bytes == 2) return (d1 & 0xFFFF0000) | result;
    return result;
}

class support_vs_kit : public ::testing::Test {
  protected:
    // GoogleTest makes a new fixture object for each test, so the limit in compare applies to each
    // test separately.
    int failures = 0;

    void SetUp() override {
        bus_clear();
        // Vectors are four bytes each, so vector 5, zero divide, is at address 20.
        bus_poke32(5 * 4, zero_divide_handler);
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    }

    // Compares one case; reports the first few differences only.
    template <class F>
    void compare(const char* name, uint16_t opcode, uint32_t d0, uint32_t d1, uint32_t ccr, F native) {
        if (failures >= 10) return;
        const outcome kit = kit_outcome(opcode, d0, d1, ccr);
        set_ccr_bytes(ccr);
        // The braces matter: their initialisers are evaluated left to right, so the function has
        // run before ccr_bytes reads the flags. Arguments of an ordinary call would have no such
        // order.
        const outcome ours{native(d0, d1), ccr_bytes()};
        if (ours == kit && flag_bytes_are_boolean()) return;
        ++failures;
        ADD_FAILURE() << name << std::hex << " D0=" << d0 << " D1=" << d1 << " XNZVC in=" << ccr
                      << ": support " << describe(ours) << ", kit " << describe(kit);
    }
};

// The values are the opcode's own type field, placed in bits 4-3 by shift_opcode, so they must not
// be renumbered. The same holds for direction, which is bit 8.
enum shift_kind : uint16_t { as = 0, ls = 1, rox = 2, ro = 3 };
enum direction : uint16_t { right = 0, left = 1 };

// <kind><dir>.<size> D0,D1
constexpr uint16_t shift_opcode(shift_kind kind, direction dir, int bytes) {
    const uint16_t size = bytes == 1 ? 0 : bytes == 2 ? 1 : 2;
    // Bit 5 says that the count comes from a register; the register field in bits 11-9 stays 0 for
    // D0, and the final 1 is D1. lsl.w is 0xE000 | 0x100 | 0x40 | 0x20 | 0x08 | 1 = 0xE169.
    return static_cast<uint16_t>(0xE000 | dir << 8 | size << 6 | 1 << 5 | kind << 3 | 1);
}

struct shift_function {
    const char* name;
    uint16_t opcode;
    int bytes;
    uint32_t (*call)(uint32_t value, uint32_t count);
};

const shift_function shift_functions[] = {
    {"asr.b", shift_opcode(as, right, 1), 1, op_asr8},
    {"asr.w", shift_opcode(as, right, 2), 2, op_asr16},
    {"asr.l", shift_opcode(as, right, 4), 4, op_asr32},
    {"asl.b", shift_opcode(as, left, 1), 1, op_asl8},
    {"asl.w", shift_opcode(as, left, 2), 2, op_asl16},
    {"lsl.w", shift_opcode(ls, left, 2), 2, op_lsl16},
    {"lsr.w", shift_opcode(ls, right, 2), 2, op_lsr16},
    {"ror.w", shift_opcode(ro, right, 2), 2, op_ror16},
    {"roxr.b", shift_opcode(rox, right, 1), 1, op_roxr8},
    {"roxr.w", shift_opcode(rox, right, 2), 2, op_roxr16},
    {"roxr.l", shift_opcode(rox, right, 4), 4, op_roxr32},
    {"roxl.b", shift_opcode(rox, left, 1), 1, op_roxl8},
    {"roxl.l", shift_opcode(rox, left, 4), 4, op_roxl32},
};

TEST_F(support_vs_kit, shifts_and_rotates_for_every_count) {
    // The fixed seed gives the same operands in every run, so a reported difference can be
    // repeated.
    std::mt19937 random(0x5EED);
    std::vector<uint32_t> values = {0,      1,          0x7F,       0x80,       0xFF,       0x7FFF,
                                    0x8000, 0xFFFF,     0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x40,
                                    0x4000, 0x40000000, 0xC0,       0xC000,     0xC0000000, 0x55AA55AA};
    while (values.size() < 120) values.push_back(random());
    for (const shift_function& f : shift_functions) {
        for (uint32_t value : values) {
            // Going up to 63 covers counts equal to the width, past it, and the full turns of the
            // rotates through X at 9, 17 and 33.
            for (uint32_t count = 0; count < 64; ++count) {
                // The count register's bits above 5 are ignored.
                const uint32_t d0 = (random() & ~63u) | count;
                const uint32_t ccr = random() & 0x1F;
                // compare passes D0 first, which is the count, while the functions take the value
                // first, so the lambda swaps the two.
                compare(f.name, f.opcode, d0, value, ccr,
                        [&](uint32_t c, uint32_t d1) { return merge(d1, f.call(d1, c), f.bytes); });
            }
        }
    }
}

// Every byte pair with X 0 and 1 and Z 0 and 1 (Z is only ever cleared).
TEST_F(support_vs_kit, abcd_and_sbcd_for_every_byte_pair) {
    std::mt19937 random(0xBCD);
    for (uint32_t src = 0; src < 256; ++src) {
        for (uint32_t dst = 0; dst < 256; ++dst) {
            for (uint32_t xz = 0; xz < 4; ++xz) {
                // Bit 0 of xz becomes X and bit 1 becomes Z: xz 3 gives 0x14. The mask 0xB fills
                // N, V and C at random, since neither instruction takes them as input.
                const uint32_t ccr = (xz & 1) << 4 | (xz >> 1) << 2 | (random() & 0xB);
                // Random upper bytes in both registers show that the source's are ignored and the
                // destination's survive.
                const uint32_t d0 = (random() & 0xFFFFFF00) | src;
                const uint32_t d1 = (random() & 0xFFFFFF00) | dst;
                compare("abcd", 0xC300, d0, d1, ccr,
                        [](uint32_t s, uint32_t d) { return merge(d, op_abcd(s, d), 1); });
                compare("sbcd", 0x8300, d0, d1, ccr,
                        [](uint32_t s, uint32_t d) { return merge(d, op_sbcd(s, d), 1); });
            }
        }
    }
}

TEST_F(support_vs_kit, negx_sub_and_nz_for_edge_and_random_words) {
    std::mt19937 random(0x5B);
    std::vector<uint32_t> words = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x10000, 0xFFFF8000, 0x80, 0xFF};
    while (words.size() < 600) words.push_back(random());
    for (uint32_t word : words) {
        for (uint32_t xz = 0; xz < 4; ++xz) {
            const uint32_t ccr = (xz & 1) << 4 | (xz >> 1) << 2 | (random() & 0xB);
            compare("negx.w", 0x4041, 0, word, ccr,
                    [](uint32_t, uint32_t d) { return merge(d, op_negx16(d), 2); });
            // TST writes no register, so the lambda hands D1 back unchanged and only the flags are
            // really compared. The long form below returns the function's own result, which must
            // therefore equal its argument.
            compare("tst.b", 0x4A01, 0, word, ccr, [](uint32_t, uint32_t d) {
                flags_nz8(d & 0xFF);
                return d;
            });
            compare("tst.l", 0x4A81, 0, word, ccr, [](uint32_t, uint32_t d) { return flags_nz32(d); });
        }
    }
    for (uint32_t src : words) {
        for (int i = 0; i < 8; ++i) {
            // Four edge words, at indexes 0, 2, 4 and 6 (0, 0x7FFF, 0x8001 and 0x10000), then four
            // random values for every source.
            const uint32_t dst = i < 4 ? words[i * 2] : random();
            compare("sub.w", 0x9240, src, dst, random() & 0x1F,
                    [](uint32_t s, uint32_t d) { return merge(d, op_sub16(s, d), 2); });
        }
    }
}

// DIVS.W D0,D1 on the edges of the quotient's range, signs, and a zero
// divisor, which the kit turns into vector 5 with nothing else changed.
TEST_F(support_vs_kit, divs_for_edge_values) {
    std::mt19937 random(0xD1);
    // 0x3FFF8000 is 32767 * 32768: divided by 0x7FFF it just overflows, while its negative
    // 0xC0008000 gives -32768 and just fits.
    std::vector<uint32_t> dividends = {
        0,      1,      0xFFFFFFFF, 7,          0xFFFFFFF9, 0x7FFFFFFF, 0x80000000, 0x10000,    0xFFFF,
        0x8000, 0x7FFF, 0xFFFF8000, 0xFFFF7FFF, 0x00FFFF00, 0x7FFF0000, 0x3FFF8000, 0xC0008000, 0x80000001};
    std::vector<uint32_t> divisors = {0,      1,      0xFFFF,  2,          0xFFFE,     3,    0x7FFF,
                                      0x8000, 0x8001, 0x10000, 0x12340007, 0xFFFF0000, 0x100};
    while (dividends.size() < 60) dividends.push_back(random());
    while (divisors.size() < 30) divisors.push_back(random());
    for (uint32_t dividend : dividends) {
        for (uint32_t divisor : divisors) {
            const uint32_t ccr = random() & 0x1F;
            // d is the lambda's own copy, which op_divs16 updates in place. Its return value is
            // not needed: for a zero divisor or an overflow D1 must come back unchanged, as in the
            // kit.
            compare("divs.w", 0x83C0, divisor, dividend, ccr, [](uint32_t s, uint32_t d) {
                op_divs16(s, &d);
                return d;
            });
            // DIVS.W reads a 16-bit divisor, so 0x10000 and 0xFFFF0000 divide by zero as well.
            if ((divisor & 0xFFFF) == 0) {
                EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), zero_divide_handler);
            }
        }
    }
}

} // namespace
