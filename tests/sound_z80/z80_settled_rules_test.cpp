// The undocumented corners that the core settles its own way, where the
// vector comparison masks a field out: one row per rule, asserting the whole
// F byte, wz and the field the rule is about.
#include "tests/sound_z80/z80_test_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// pc bits 13 and 11 are 1 and 0, the opposite of the Y and X that the
// repeating block rows expect, so Y and X taken from pc would show.
constexpr uint16_t origin = 0x2100;
constexpr uint16_t wz_before = 0x5A5A;
constexpr uint8_t f_s = 0x80, f_z = 0x40, f_y = 0x20, f_h = 0x10, f_x = 0x08, f_pv = 0x04, f_n = 0x02,
                  f_c = 0x01;

struct settled_rule {
    const char* rule;
    std::vector<uint8_t> program;
    uint8_t f_before;
    std::function<void(z80_test_machine&)> setup;
    uint8_t f_after; // the whole F byte
    uint16_t wz_after;
    std::function<void(const z80_test_machine&)> check; // the rule's other fields; may be empty
};

uint16_t pair(uint8_t high, uint8_t low) { return uint16_t(high << 8 | low); }

// Block I/O with B = 0x81, C = 0xF0 and HL = 0x40F0, moving 0x80: the byte
// plus C + 1, C - 1 or the new L passes 255 and B counts down to 0x80, so a
// rule that set C, H, S, P/V, Y or X from them would differ from the F
// before. Only Z (B is not 0) and N (1) change.
settled_rule block_io(const char* rule, uint8_t opcode) {
    const bool output = opcode & 0x01, down = opcode & 0x08, repeats = opcode & 0x10;
    const uint16_t hl_after = down ? 0x40EF : 0x40F1;
    return {rule,
            {0xED, opcode},
            f_z | f_y | f_x,
            [output](z80_test_machine& m) {
                m.cpu.b = 0x81, m.cpu.c = 0xF0, m.cpu.h = 0x40, m.cpu.l = 0xF0;
                if (output)
                    m.memory[0x40F0] = 0x80;
                else
                    m.port_replies = {0x80};
            },
            f_y | f_x | f_n,
            uint16_t(down ? 0x80F0 - 2 : 0x80F0 + 1), // from the decremented B; a repeat keeps it
            [output, repeats, hl_after](const z80_test_machine& m) {
                EXPECT_EQ(m.cpu.pc, repeats ? origin : origin + 2);
                EXPECT_EQ(m.cpu.b, 0x80);
                EXPECT_EQ(pair(m.cpu.h, m.cpu.l), hl_after);
                EXPECT_EQ(m.writes, output ? std::vector<uint16_t>{} : std::vector<uint16_t>{0x40F0});
                if (!output) {
                    EXPECT_EQ(m.memory[0x40F0], 0x80);
                }
                // The port's high byte is B before it counts down.
                ASSERT_EQ(m.ports.size(), 1u);
                EXPECT_EQ(m.ports[0], (z80_port_access{0xF0, 0xFF, 0x81, 0x80, output}));
            }};
}

// LDIR and LDDR repeating: byte 0x05 + A 0x03 = 0x08 gives Y 0 and X 1.
settled_rule block_move(const char* rule, uint8_t opcode, uint8_t from) {
    return {rule,
            {0xED, opcode},
            f_s | f_z | f_y | f_h | f_n | f_c,
            [from](z80_test_machine& m) {
                m.cpu.a = 0x03, m.cpu.b = 0, m.cpu.c = 2, m.cpu.h = 0x40, m.cpu.l = from, m.cpu.d = 0x50,
                m.cpu.e = from;
                m.memory[pair(0x40, from)] = 0x05;
            },
            f_s | f_z | f_x | f_pv | f_c,
            origin + 1,
            [from](const z80_test_machine& m) {
                EXPECT_EQ(m.cpu.pc, origin) << "repeating";
                EXPECT_EQ(m.memory[pair(0x50, from)], 0x05);
            }};
}

// CPIR and CPDR repeating: A 0x10 - byte 0x03 = 0x0D with a half borrow,
// less H = 0x0C: Y 0 and X 1.
settled_rule block_compare(const char* rule, uint8_t opcode, uint8_t from) {
    return {rule,
            {0xED, opcode},
            f_s | f_z | f_y | f_c,
            [from](z80_test_machine& m) {
                m.cpu.a = 0x10, m.cpu.b = 0, m.cpu.c = 2, m.cpu.h = 0x40, m.cpu.l = from;
                m.memory[pair(0x40, from)] = 0x03;
            },
            f_h | f_x | f_pv | f_n | f_c,
            origin + 1,
            [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.pc, origin) << "repeating"; }};
}

// An ED code that is undefined here changes nothing but the clock and r.
settled_rule undefined_ed(const char* rule, uint8_t opcode) {
    return {rule,
            {0xED, opcode},
            f_s | f_x | f_c,
            [](z80_test_machine& m) { m.cpu.irq_mode = 1; },
            f_s | f_x | f_c,
            wz_before,
            [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.irq_mode, 1); }};
}

TEST(z80_settled_rules, each_rule_that_the_vector_comparison_masks) {
    const settled_rule rules[] = {
        {"SCF takes Y and X from A alone",
         {0x37},
         f_s | f_z | f_x | f_pv | f_n,
         [](z80_test_machine& m) { m.cpu.a = 0x20; },
         f_s | f_z | f_y | f_pv | f_c,
         wz_before,
         {}},
        {"CCF takes Y and X from A alone",
         {0x3F},
         f_y | f_pv | f_n | f_c,
         [](z80_test_machine& m) { m.cpu.a = 0x08; },
         f_h | f_x | f_pv,
         wz_before,
         {}},
        {"IN B,(C) keeps C, Y and X and leaves wz",
         {0xED, 0x40},
         0xFF & ~f_x,
         [](z80_test_machine& m) { m.cpu.b = 0x12, m.cpu.c = 0x34, m.port_replies = {0x08}; },
         f_y | f_c, // 0x08: odd parity
         wz_before,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.b, 0x08);
             ASSERT_EQ(m.ports.size(), 1u);
             EXPECT_EQ(m.ports[0], (z80_port_access{0x34, 0xFF, 0x12, 0x08, false}));
         }},
        {"IN (C) changes only the flags and keeps Y and X",
         {0xED, 0x70},
         f_y | f_x,
         [](z80_test_machine& m) { m.cpu.b = 0x12, m.cpu.c = 0x34, m.port_replies = {0x00}; },
         f_z | f_y | f_x | f_pv,
         wz_before,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.a, 0xFF);
             EXPECT_EQ(m.cpu.b, 0x12);
             EXPECT_EQ(m.cpu.c, 0x34);
         }},
        {"IN A,(C) keeps Y and X and sets wz to BC + 1",
         {0xED, 0x78},
         f_z | f_h | f_x | f_n,
         [](z80_test_machine& m) { m.cpu.b = 0x12, m.cpu.c = 0xFF, m.port_replies = {0xA0}; },
         f_s | f_x | f_pv,
         0x1300,
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.a, 0xA0); }},
        {"OUT (C),B leaves wz",
         {0xED, 0x41},
         f_s | f_y | f_pv | f_c,
         [](z80_test_machine& m) { m.cpu.b = 0x12, m.cpu.c = 0x34; },
         f_s | f_y | f_pv | f_c,
         wz_before,
         [](const z80_test_machine& m) {
             ASSERT_EQ(m.ports.size(), 1u);
             EXPECT_EQ(m.ports[0], (z80_port_access{0x34, 0xFF, 0x12, 0x12, true}));
         }},
        {"OUT (C),A sets wz to BC + 1",
         {0xED, 0x79},
         f_s | f_y | f_pv | f_c,
         [](z80_test_machine& m) { m.cpu.a = 0x77, m.cpu.b = 0x12, m.cpu.c = 0x34; },
         f_s | f_y | f_pv | f_c,
         0x1235,
         [](const z80_test_machine& m) {
             ASSERT_EQ(m.ports.size(), 1u);
             EXPECT_EQ(m.ports[0], (z80_port_access{0x34, 0x77, 0x12, 0x77, true}));
         }},
        {"IN A,(0xFF) sets wz without a carry into the high byte",
         {0xDB, 0xFF},
         f_z | f_h,
         [](z80_test_machine& m) { m.cpu.a = 0x12, m.port_replies = {0x55}; },
         f_z | f_h,
         0x1200,
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.a, 0x55); }},
        {"LD A,I keeps C, Y and X; P/V is iff2",
         {0xED, 0x57},
         0xFF & ~(f_x | f_pv),
         [](z80_test_machine& m) { m.cpu.i = 0x08, m.cpu.iff2 = 1; },
         f_y | f_pv | f_c,
         wz_before,
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.a, 0x08); }},
        {"LD A,R keeps C, Y and X; P/V is iff2",
         {0xED, 0x5F},
         f_z | f_h | f_x | f_pv | f_n,
         [](z80_test_machine& m) { m.cpu.r = 0x9E, m.cpu.iff2 = 0; }, // 0xA0 after both steps
         f_s | f_x,
         wz_before,
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.a, 0xA0); }},
        block_move("LDIR repeating takes Y and X from the byte moved plus A", 0xB0, 0x00),
        block_move("LDDR repeating takes Y and X from the byte moved plus A", 0xB8, 0x01),
        block_compare("CPIR repeating takes Y and X from A - byte - H", 0xB1, 0x00),
        block_compare("CPDR repeating takes Y and X from A - byte - H", 0xB9, 0x01),
        block_io("INI", 0xA2),
        block_io("IND", 0xAA),
        block_io("INIR repeating", 0xB2),
        block_io("INDR repeating", 0xBA),
        block_io("OUTI", 0xA3),
        block_io("OUTD", 0xAB),
        block_io("OTIR repeating", 0xB3),
        block_io("OTDR repeating", 0xBB),
        {"RETI leaves iff1 alone",
         {0xED, 0x4D},
         f_z | f_c,
         [](z80_test_machine& m) {
             m.cpu.iff1 = 0, m.cpu.iff2 = 1;
             z80_machine_load(m, 0x8000, {0x34, 0x12});
         },
         f_z | f_c,
         0x1234,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.pc, 0x1234);
             EXPECT_EQ(m.cpu.iff1, 0);
             EXPECT_EQ(m.cpu.iff2, 1);
         }},
        undefined_ed("ED 4E is not IM 0", 0x4E),
        undefined_ed("ED 6E is not IM 0", 0x6E),
    };
    for (const settled_rule& k : rules) {
        SCOPED_TRACE(k.rule);
        z80_test_machine m;
        z80_machine_reset(m);
        std::copy(k.program.begin(), k.program.end(), m.memory.begin() + origin);
        m.cpu.pc = origin;
        m.cpu.sp = 0x8000;
        m.cpu.wz = wz_before;
        z80_set_f_byte(m.cpu, k.f_before);
        k.setup(m);
        testing::internal::CaptureStderr(); // the undefined codes report themselves
        zcpu_run_instruction(m.cpu);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(z80_f_byte(m.cpu), k.f_after) << std::hex << "F " << int(z80_f_byte(m.cpu));
        EXPECT_EQ(m.cpu.wz, k.wz_after) << std::hex << "wz " << m.cpu.wz;
        if (k.check) k.check(m);
    }
}

} // namespace
