// The decode table and the disassembler built from it.
#include <string>

#include "kits/m68k/decode_check.h"
#include "tests/kits_m68k/kit_fixture.h"

namespace {

// Checks which opcode words the plain 68000 accepts, and how the disassembler prints them. The
// first test counts table entries, the second executes undefined words and expects the illegal
// instruction exception, and the third compares text and length without running anything. The
// latter two rebuild the machine with SetUp() for each row.
class decode_test : public kit_test {};

TEST_F(decode_test, every_opcode_word_has_one_registration) {
    m68k_kit::build_decode_table();
    EXPECT_EQ(m68k_kit::decode_conflicts(), 0);
    int decoded = m68k_kit::decoded_opcode_count();
    EXPECT_GT(decoded, 40000);            // the plain 68000 defines most of the 65,536 words
    // Each of the two lines covers 0x1000 words, which leaves 57,344 as the ceiling.
    EXPECT_LT(decoded, 0x10000 - 0x2000); // line 1010 and line 1111 never decode
}

// Words that later family members define but the plain 68000 does not.
TEST_F(decode_test, words_the_68000_lacks_raise_illegal_instruction) {
    // Some of these differ from a valid word by a single bit: 0x7100 is 0x7000, moveq #0,d0, with
    // bit 8 set. A decode mask that ignores such a bit would run the wrong instruction instead of
    // trapping.
    const uint16_t words[] = {
        0x4E74, // RTD
        0x4E7A, // MOVEC
        0x0E10, // MOVES
        0x4808, // LINK.L
        0x49C0, // EXTB.L
        0x4100, // CHK.L
        0x4C00, // MULS.L / MULU.L
        0x8140, // PACK
        0xE8C0, // BFTST
        0x06C0, // RTM
        0x00C0, // CMP2 / CHK2
        0x42C0, // MOVE from CCR
        0x4848, // BKPT
        0x7100, // MOVEQ with bit 8 set
    };
    for (uint16_t w : words) {
        SetUp();
        program({w});
        // 34 cycles is the exception entry alone, so no handler instruction has run yet.
        EXPECT_EQ(m68k_execute(1), 34) << std::hex << w;
        EXPECT_EQ(pc(), handler_of(4)) << std::hex << w;
        EXPECT_EQ(bus_peek32(stack_top - 4), code_base) << std::hex << w;
    }
}

TEST_F(decode_test, disassembly) {
    // Branch and PC-relative operands print as absolute targets, counted from the address after
    // the opcode word: bne with 0x0E gives 0x1002 + 0x0E = $1010, and dbf with 0xFFDA gives 0x1002
    // - 0x26 = $FDC. A movem mask reads from bit 0 = D0 upward except for predecrement: 0x200D has
    // bits 0, 2, 3 and 13, hence D0/D2-D3/A5.
    struct {
        std::initializer_list<uint16_t> words;
        const char* text;
        // In bytes, extension words included. An undefined word prints as dc.w and counts 2, so a
        // listing can step past it.
        unsigned length;
    } cases[] = {
        {{0x303C, 0x1234}, "move.w  #$1234, D0", 4},
        {{0x22E8, 0xFFF8}, "move.l  -$8(A0), (A1)+", 4},
        {{0x48E7, 0xFFFE}, "movem.l D0-D7/A0-A6, -(A7)", 4},
        {{0x4C9F, 0x200D}, "movem.w (A7)+, D0/D2-D3/A5", 4},
        {{0x660E}, "bne     $1010", 2},
        {{0x6000, 0xFEFE}, "bra     $F00", 4},
        {{0x51CE, 0xFFDA}, "dbf     D6, $FDC", 4},
        {{0x41FA, 0x0040}, "lea     $1042(PC), A0", 4},
        {{0x1430, 0x1810}, "move.b  $10(A0,D1.l), D2", 4},
        {{0x504B}, "addq.w  #8, A3", 2},
        {{0xE78B}, "lsl.l   #3, D3", 2},
        {{0xE262}, "asr.w   D1, D2", 2},
        {{0xE5D0}, "roxl.w  (A0)", 2},
        {{0x0800, 0x0005}, "btst    #5, D0", 4},
        {{0x03D0}, "bset    D1, (A0)", 2},
        {{0x027C, 0x2700}, "andi    #$2700, SR", 4},
        {{0x003C, 0x001F}, "ori     #$1F, CCR", 4},
        {{0x4E60}, "move    A0, USP", 2},
        {{0x4E4F}, "trap    #15", 2},
        {{0x4E56, 0xFFF0}, "link    A6, #-$10", 4},
        {{0xC189}, "exg     D0, A1", 2},
        {{0x0348, 0x0004}, "movep.l $4(A0), D1", 4},
        {{0xB348}, "cmpm.w  (A0)+, (A1)+", 2},
        {{0x9388}, "subx.l  -(A0), -(A1)", 2},
        {{0x50C0}, "st      D0", 2},
        {{0x7EFF}, "moveq   #-$1, D7", 2},
        {{0x4EF9, 0x1234, 0x5678}, "jmp     $12345678.l", 6},
        {{0x40C0}, "move    SR, D0", 2},
        {{0x83FC, 0xFFFD}, "divs.w  #$FFFD, D1", 4},
        {{0x0C79, 0x0800, 0x00FF, 0xFF00}, "cmpi.w  #$800, $FFFF00.l", 8},
        {{0x4AFC}, "illegal", 2},
        {{0x4E71}, "nop", 2},
        {{0x4E74}, "dc.w    $4E74", 2},
        {{0xA123}, "dc.w    $A123", 2},
    };
    for (const auto& c : cases) {
        SetUp();
        program(c.words);
        char text[100];
        bus_log_start();
        unsigned length = m68k_disassemble(text, code_base, M68K_CPU_TYPE_68000);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, c.length) << c.text;
        // Disassembly has its own read callbacks; a fetch or data access here would make listing
        // code look like running it.
        for (const bus_event& e : bus_log())
            EXPECT_TRUE(e.kind == bus_kind::dasm16 || e.kind == bus_kind::dasm32) << c.text << ": " << e;
        EXPECT_EQ(pc(), code_base); // nothing ran
    }
}

} // namespace
