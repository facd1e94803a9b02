// The arithmetic support functions on their edge cases: results and the
// X N Z V C bytes, with the flags that an operation leaves alone checked
// from both a cleared and a set starting value.
#include <gtest/gtest.h>

#include "flag_bytes.h"
#include "generated/support_functions.h"

namespace {

// One row of a table. The lambdas capture nothing, so they convert to plain function pointers with
// the operands built in, and check can run the same call twice. X has a field of its own because
// it is an input to the rotates through X, ABCD, SBCD and NEGX, whose results depend on it.
struct flag_case {
    const char* what;
    uint32_t (*call)();
    uint32_t x_in;
    // Compared as all 32 bits, so a narrow function must return zeros above its size:
    // asr16(0x8000, 16) has to give 0xFFFF, not 0xFFFFFFFF.
    uint32_t result;
    const char* flags; // X N Z V C: '0', '1', or '-' for left as it was
};

// Runs the case from N Z V C all 0, then all 1; X starts as x_in.
void check(const flag_case& c) {
    // One starting value is not enough for a '-' flag: an operation that wrongly clears it would
    // pass from 0 and only fail from 1, and the reverse for one that sets it.
    for (uint32_t preset : {0u, 1u}) {
        // The shift and the product bind tighter than the OR: x_in 1 with preset 1 gives 0x1F,
        // x_in 0 with preset 1 gives 0x0F. X therefore stays as the row asks in both rounds.
        set_ccr_bytes(c.x_in << 4 | preset * 0xF);
        const uint32_t before = ccr_bytes();
        EXPECT_EQ(c.call(), c.result) << c.what;
        const uint32_t after = ccr_bytes();
        for (int bit = 0; bit < 5; ++bit) {
            const char want = c.flags[bit];
            // The string reads from X down while the bits count up from C, so index 0 is bit 4 and
            // index 4 is bit 0.
            const uint32_t shift = 4 - bit;
            const uint32_t expected = want == '-' ? (before >> shift) & 1 : static_cast<uint32_t>(want - '0');
            EXPECT_EQ((after >> shift) & 1, expected) << c.what << ": flag "
                                                      << "XNZVC"[bit] << " from preset " << preset;
        }
        // The comparisons above mask with 1, so they alone would not show a flag byte holding some
        // other value.
        EXPECT_TRUE(flag_bytes_are_boolean()) << c.what;
    }
}

// Counts are taken modulo 64, so 64 and 128 act as 0 and 65 as 1. A count of 0 leaves X and clears
// C, except in the rotates through X, where C copies X. Those turn the value and X together: 9
// places bring a byte back to itself, 33 a long. ROR by 32 also leaves a word unchanged, but its
// count is not 0, so C takes bit 15. ASL sets V if the sign changes at any step: 0x01 by 8 passes
// through 0x80 and ends at 0 with V set.
const flag_case shift_cases[] = {
    {"lsl16(v, 64) is a count of 0", [] { return op_lsl16(0x1234, 64); }, 0, 0x1234, "-0000"},
    {"lsl16(v, 64) keeps X set", [] { return op_lsl16(0x1234, 64); }, 1, 0x1234, "-0000"},
    {"lsl16(v, 128) is a count of 0", [] { return op_lsl16(0x8001, 128); }, 1, 0x8001, "-1000"},
    {"asr16(0x8000, 16)", [] { return op_asr16(0x8000, 16); }, 0, 0xFFFF, "11001"},
    {"asr16(0x8000, 0)", [] { return op_asr16(0x8000, 0); }, 0, 0x8000, "-1000"},
    {"asr16(0x8000, 0) keeps X set", [] { return op_asr16(0x8000, 0); }, 1, 0x8000, "-1000"},
    {"asr16(0x8001, 65) shifts by 1", [] { return op_asr16(0x8001, 65); }, 0, 0xC000, "11001"},
    {"asr8 uses the low byte", [] { return op_asr8(0xFFFFFF40, 1); }, 1, 0x20, "00000"},
    {"asr32(0x80000000, 40)", [] { return op_asr32(0x80000000, 40); }, 0, 0xFFFFFFFF, "11001"},
    {"asl8(0x40, 1)", [] { return op_asl8(0x40, 1); }, 1, 0x80, "01010"},
    {"asl8(0x01, 8)", [] { return op_asl8(0x01, 8); }, 0, 0, "10111"},
    {"asl8(0x01, 9)", [] { return op_asl8(0x01, 9); }, 1, 0, "00110"},
    {"asl16(0xC000, 1) keeps the sign", [] { return op_asl16(0xC000, 1); }, 0, 0x8000, "11001"},
    {"asl16(0, 0)", [] { return op_asl16(0, 0); }, 1, 0, "-0100"},
    {"lsl16(0x0001, 16)", [] { return op_lsl16(0x0001, 16); }, 0, 0, "10101"},
    {"lsl16(0xFFFF, 17)", [] { return op_lsl16(0xFFFF, 17); }, 1, 0, "00100"},
    {"lsr16(0x8000, 16)", [] { return op_lsr16(0x8000, 16); }, 0, 0, "10101"},
    {"lsr16(0xFFFF, 17)", [] { return op_lsr16(0xFFFF, 17); }, 1, 0, "00100"},
    {"ror16(0x8000, 32) is unrotated", [] { return op_ror16(0x8000, 32); }, 0, 0x8000, "-1001"},
    {"ror16 never changes X", [] { return op_ror16(0x8000, 32); }, 1, 0x8000, "-1001"},
    {"ror16(0x0001, 1)", [] { return op_ror16(0x0001, 1); }, 0, 0x8000, "-1001"},
    {"ror16(v, 0)", [] { return op_ror16(0x8001, 0); }, 1, 0x8001, "-1000"},
    {"roxr8(v, 9) with X 0", [] { return op_roxr8(0x81, 9); }, 0, 0x81, "-1000"},
    {"roxr8(v, 9) with X 1", [] { return op_roxr8(0x81, 9); }, 1, 0x81, "-1001"},
    {"roxr8(0x01, 1) moves bit 0 into X", [] { return op_roxr8(0x01, 1); }, 1, 0x80, "11001"},
    {"roxr16(0, 17) with X 1", [] { return op_roxr16(0, 17); }, 1, 0, "-0101"},
    {"roxr32(1, 1)", [] { return op_roxr32(1, 1); }, 0, 0, "10101"},
    {"roxl8(0x80, 1)", [] { return op_roxl8(0x80, 1); }, 0, 0, "10101"},
    {"roxl32(v, 33) with X 0", [] { return op_roxl32(0x12345678, 33); }, 0, 0x12345678, "-0000"},
    {"roxl32(v, 33) with X 1", [] { return op_roxl32(0x12345678, 33); }, 1, 0x12345678, "-0001"},
    {"roxl32(0x80000000, 1)", [] { return op_roxl32(0x80000000, 1); }, 0, 0, "10101"},
    {"roxl32(0, 1) brings X in", [] { return op_roxl32(0, 1); }, 1, 1, "00000"},
};

// The source comes first: sub16(1, 0) is 0 - 1 = 0xFFFF, and sbcd(0x01, 0x00) is 0x99 with a
// borrow. ABCD, SBCD and NEGX only ever clear Z, so a zero result has '-' there and a nonzero one
// '0', while SUB sets Z outright. negx16(0xFFFF) with X 1 is 0 - 0xFFFF - 1, which wraps to 0 with
// X and C set. The flags_nz functions return their argument, clear V and C and leave X.
const flag_case arithmetic_cases[] = {
    {"abcd(0x01, 0x99)", [] { return op_abcd(0x01, 0x99); }, 0, 0x00, "10-01"},
    {"abcd(0x45, 0x45)", [] { return op_abcd(0x45, 0x45); }, 0, 0x90, "01010"},
    {"abcd(0x00, 0x00) with X 1", [] { return op_abcd(0x00, 0x00); }, 1, 0x01, "00000"},
    {"abcd uses the low bytes", [] { return op_abcd(0x1200, 0x3400); }, 0, 0x00, "00-00"},
    {"sbcd(0x01, 0x00)", [] { return op_sbcd(0x01, 0x00); }, 0, 0x99, "11001"},
    {"sbcd(0x00, 0x00) with X 1", [] { return op_sbcd(0x00, 0x00); }, 1, 0x99, "11001"},
    {"sbcd(0x25, 0x25)", [] { return op_sbcd(0x25, 0x25); }, 0, 0x00, "00-00"},
    {"negx16(0xFFFF) with X 1", [] { return op_negx16(0xFFFF); }, 1, 0, "10-01"},
    {"negx16(0) with X 0", [] { return op_negx16(0); }, 0, 0, "00-00"},
    {"negx16(0x8000)", [] { return op_negx16(0x8000); }, 0, 0x8000, "11011"},
    {"negx16(1) with X 1", [] { return op_negx16(1); }, 1, 0xFFFE, "11001"},
    {"sub16(1, 0)", [] { return op_sub16(1, 0); }, 0, 0xFFFF, "11001"},
    {"sub16(1, 0x8000)", [] { return op_sub16(1, 0x8000); }, 1, 0x7FFF, "00010"},
    {"sub16(5, 5)", [] { return op_sub16(0x10005, 5); }, 1, 0, "00100"},
    {"flags_nz8(0x80)", [] { return flags_nz8(0x80); }, 1, 0x80, "-1000"},
    {"flags_nz8(0)", [] { return flags_nz8(0); }, 0, 0, "-0100"},
    {"flags_nz8(0x7F)", [] { return flags_nz8(0x7F); }, 1, 0x7F, "-0000"},
    {"flags_nz32(0x80000000)", [] { return flags_nz32(0x80000000); }, 0, 0x80000000, "-1000"},
    {"flags_nz32(0)", [] { return flags_nz32(0); }, 1, 0, "-0100"},
    {"flags_nz32(0x100)", [] { return flags_nz32(0x100); }, 0, 0x100, "-0000"},
};

TEST(support_flags, shifts_and_rotates) {
    for (const flag_case& c : shift_cases) check(c);
}

TEST(support_flags, bcd_negx_sub_and_nz) {
    for (const flag_case& c : arithmetic_cases) check(c);
}

// Only the low byte counts for Z: a byte function ignores bits 8-31.
TEST(support_flags, flags_nz8_looks_at_the_byte_only) {
    set_ccr_bytes(0x1F);
    flags_nz8(0x100);
    // 0x14 is X kept from the start and Z set because the low byte of 0x100 is 0; N, V and C are
    // cleared.
    EXPECT_EQ(ccr_bytes(), 0x14u);
}

// A chain of ABCD bytes keeps Z set only while every result byte is 0.
TEST(support_flags, abcd_chain_clears_z_once) {
    // Z has to be set before the chain, since a zero byte leaves it alone and could not set it. X
    // starts at 0 so that no carry enters the first sum.
    set_ccr_bytes(0x04);
    EXPECT_EQ(op_abcd(0x00, 0x00), 0u);
    EXPECT_EQ(cpu_state.z_flag, 1);
    EXPECT_EQ(op_abcd(0x01, 0x00), 1u);
    EXPECT_EQ(cpu_state.z_flag, 0);
    // The byte is 0 again, but Z stays cleared by the 1 before it, so at the end Z speaks for the
    // whole number.
    EXPECT_EQ(op_abcd(0x00, 0x00), 0u);
    EXPECT_EQ(cpu_state.z_flag, 0);
}

struct divs_case {
    const char* what;
    uint32_t divisor;
    uint32_t reg_in;
    // The return value of op_divs16: false only in the rows whose divisor has a low word of 0. An
    // overflow still counts as done.
    bool done;
    uint32_t reg_out;
    const char* flags;
};

// The quotient goes to the low word and the remainder, with the dividend's sign, to the high word:
// 7 by -2 is -3 remainder 1, so 0x0001FFFD, and -7 by 2 is -3 remainder -1, so 0xFFFFFFFD. A
// quotient outside -32768 to 32767 leaves the register and sets V alone. The exception is
// 0x80000000 by -1, which is expected to give 0 with Z set instead of an overflow.
const divs_case divs_cases[] = {
    {"0x80000000 by -1", 0xFFFF, 0x80000000, true, 0, "-0100"},
    {"0x10000 by 2 overflows", 2, 0x10000, true, 0x10000, "---1-"},
    {"7 by -2", 0xFFFE, 7, true, 0x0001FFFD, "-1000"},
    {"-7 by 2", 2, 0xFFFFFFF9, true, 0xFFFFFFFD, "-1000"},
    {"9 by the low word 3", 0xABCD0003, 9, true, 3, "-0000"},
    {"0 by 1", 1, 0, true, 0, "-0100"},
    {"-32768 by 1 fits", 1, 0xFFFF8000, true, 0x8000, "-1000"},
    {"32768 by 1 overflows", 1, 0x8000, true, 0x8000, "---1-"},
    {"0x7FFFFFFF by -1 overflows", 0xFFFF, 0x7FFFFFFF, true, 0x7FFFFFFF, "---1-"},
    {"by 0", 0, 1234, false, 1234, "-----"},
    {"by a low word of 0", 0x10000, 1234, false, 1234, "-----"},
};

TEST(support_flags, divs16) {
    for (const divs_case& c : divs_cases) {
        // X is preset along with the others here, because no row gives it a value of its own: DIVS
        // neither reads nor changes it.
        for (uint32_t preset : {0u, 0x1Fu}) {
            set_ccr_bytes(preset);
            // A fresh copy for each preset, as the function writes its result through the pointer.
            uint32_t reg = c.reg_in;
            EXPECT_EQ(op_divs16(c.divisor, &reg), c.done) << c.what;
            EXPECT_EQ(reg, c.reg_out) << c.what;
            const uint32_t after = ccr_bytes();
            for (int bit = 0; bit < 5; ++bit) {
                const char want = c.flags[bit];
                const uint32_t shift = 4 - bit;
                const uint32_t expected =
                    want == '-' ? (preset >> shift) & 1 : static_cast<uint32_t>(want - '0');
                EXPECT_EQ((after >> shift) & 1, expected) << c.what << ": flag "
                                                          << "XNZVC"[bit];
            }
        }
    }
}

} // namespace
