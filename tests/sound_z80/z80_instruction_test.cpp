// Instruction cases: refresh steps and costs across prefixes, the repeating
// block instructions, and the flag, wz and index corners.
#include "tests/sound_z80/z80_test_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs short Z80 programs one instruction at a time and compares registers, flags, memory, port
// accesses and T-state costs with expected values. Most tests walk a table: a fresh machine for
// each case, start to reset it and place the program, the case's own setup, then step for the cost
// and a check of the state. Setup has to follow start, which resets the machine and sets pc and
// sp. Program addresses are written relative to this origin, so 0x0100 shows up in the expected
// pc, wz and return addresses.
constexpr uint16_t origin = 0x0100;

// The stack pointer at 0x8000 fixes where the stack cases look: a push leaves its word at 0x7FFE
// and 0x7FFF, and a return or EX (SP) takes the bytes that a setup loaded at 0x8000 and 0x8001.
void start(z80_test_machine& m, const std::vector<uint8_t>& program) {
    z80_machine_reset(m);
    std::copy(program.begin(), program.end(), m.memory.begin() + origin);
    m.cpu.pc = origin;
    m.cpu.sp = 0x8000;
}

// The cost is the difference of the cycle counter around one call, so the counter's start value
// does not matter, and unsigned subtraction stays right if it wraps. An interrupt accepted within
// the same call is part of the cost.
uint32_t step(z80_test_machine& m) {
    uint32_t before = m.cpu.cycles;
    zcpu_run_instruction(m.cpu);
    return m.cpu.cycles - before;
}

TEST(z80_refresh, steps_and_costs_across_prefixes) {
    const struct {
        const char* name;
        std::vector<uint8_t> program;
        // Each prefix and each opcode fetch after it counts one step; operands count none. Behind
        // DD CB and FD CB neither the displacement nor the final opcode counts, so those four-byte
        // instructions take 2 steps.
        int refresh_steps;
        // An extra prefix adds 4 T-states: LD IX,nn costs 14 behind one DD and 18 behind two.
        uint32_t cycles;
    } cases[] = {
        {"NOP", {0x00}, 1, 4},
        {"CB: RLC B", {0xCB, 0x00}, 2, 8},
        {"CB: RLC (HL)", {0xCB, 0x06}, 2, 15},
        {"CB: BIT 0,(HL)", {0xCB, 0x46}, 2, 12},
        {"ED: NEG", {0xED, 0x44}, 2, 8},
        {"ED: undefined 4E", {0xED, 0x4E}, 2, 8},
        {"ED: LDI", {0xED, 0xA0}, 2, 16},
        {"DD: LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, 2, 14},
        {"DD before NOP", {0xDD, 0x00}, 2, 8},
        {"DD DD: LD IX,nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 3, 18},
        {"DD FD: LD IY,nn", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 3, 18},
        {"DD DD DD before NOP", {0xDD, 0xDD, 0xDD, 0x00}, 4, 16},
        {"DD CB: RLC (IX+2)", {0xDD, 0xCB, 0x02, 0x06}, 2, 23},
        {"FD CB: BIT 0,(IY+2)", {0xFD, 0xCB, 0x02, 0x46}, 2, 20},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        start(m, k.program);
        m.cpu.r = 0xFE; // bit 7 set, low bits wrap during the instruction
        // The undefined ED 4E case prints a message. It is captured here to keep the test output
        // quiet and dropped unread; the text itself is compared in the test of undefined opcodes.
        // The capture has to end within each case, because GoogleTest allows only one capture of
        // stderr at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(step(m), k.cycles);
        testing::internal::GetCapturedStderr();
        // Only the low seven bits count and bit 7 stays set. From 0xFE, one step gives 0xFF, two
        // give 0x80 and four give 0x82.
        EXPECT_EQ(m.cpu.r, 0x80 | ((0x7E + k.refresh_steps) & 0x7F));
        EXPECT_EQ(m.cpu.pc, origin + k.program.size());
    }
}

// Both index registers are compared, so a case fails if an earlier prefix of the chain also loads
// its own register. In DD FD 21 only IY takes 0x1234 and IX stays 0.
TEST(z80_refresh, prefix_chain_loads_the_register_of_the_last_prefix) {
    const struct {
        std::vector<uint8_t> program;
        uint16_t ix, iy;
    } cases[] = {{{0xDD, 0xDD, 0x21, 0x34, 0x12}, 0x1234, 0},
                 {{0xDD, 0xFD, 0x21, 0x34, 0x12}, 0, 0x1234},
                 {{0xFD, 0xDD, 0x21, 0x34, 0x12}, 0x1234, 0}};
    for (const auto& k : cases) {
        z80_test_machine m;
        start(m, k.program);
        step(m);
        EXPECT_EQ(m.cpu.ix, k.ix);
        EXPECT_EQ(m.cpu.iy, k.iy);
    }
}

TEST(z80_refresh, ld_a_r_sees_both_steps_of_its_own_instruction) {
    z80_test_machine m;
    start(m, {0xED, 0x4F, 0xED, 0x5F}); // LD R,A; LD A,R
    m.cpu.a = 0x7F;
    step(m);
    EXPECT_EQ(m.cpu.r, 0x7F) << "LD R,A writes all eight bits";
    step(m);
    // Two refresh steps take the low seven bits from 0x7F past zero to 0x01, and bit 7 stays clear
    // as LD R,A wrote it. A reads 0x01, not 0x00, so both steps come before the copy into A.
    EXPECT_EQ(m.cpu.a, 0x01);
    EXPECT_EQ(m.cpu.r, 0x01);
}

// A repeating instruction runs one step per call and moves pc back to itself.
struct repeat_case {
    const char* name;
    std::vector<uint8_t> program;
    std::function<void(z80_test_machine&)> setup;
    // One entry for each call of step, so the list also fixes how many steps the instruction
    // takes. A step that repeats costs 21 and the one that ends costs 16: LDIR with BC = 3 gives
    // 21, 21, 16.
    std::vector<uint32_t> step_costs;
    std::function<void(const z80_test_machine&)> check;
};

TEST(z80_block, repeat_costs_and_results) {
    const repeat_case cases[] = {
        {"LDIR BC=3",
         {0xED, 0xB0},
         [](z80_test_machine& m) {
             zcpu_state& c = m.cpu;
             c.h = 0x20, c.l = 0x00, c.d = 0x30, c.e = 0x00, c.b = 0, c.c = 3;
             z80_machine_load(m, 0x2000, {0x11, 0x22, 0x33});
         },
         {21, 21, 16},
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0x3000], 0x11);
             EXPECT_EQ(m.memory[0x3002], 0x33);
             EXPECT_EQ(m.cpu.b << 8 | m.cpu.c, 0);
             EXPECT_EQ(m.cpu.h << 8 | m.cpu.l, 0x2003);
             // P/V tells whether BC still counts: clear here because BC ran down to 0, but set in
             // the CPIR case that matches with 4 bytes left.
             EXPECT_EQ(m.cpu.flag_pv, 0);
             EXPECT_EQ(m.cpu.wz, origin + 1) << "set by the last repeat";
         }},
        {"LDDR BC=2",
         {0xED, 0xB8},
         [](z80_test_machine& m) {
             zcpu_state& c = m.cpu;
             // HL and DE point at the last byte of each block because LDDR works downwards. It
             // copies 0x2001 to 0x3001, then 0x2000 to 0x3000, and leaves DE one below the block
             // at 0x2FFF.
             c.h = 0x20, c.l = 0x01, c.d = 0x30, c.e = 0x01, c.b = 0, c.c = 2;
             z80_machine_load(m, 0x2000, {0xAA, 0xBB});
         },
         {21, 16},
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0x3000], 0xAA);
             EXPECT_EQ(m.memory[0x3001], 0xBB);
             EXPECT_EQ(m.cpu.d << 8 | m.cpu.e, 0x2FFF);
         }},
        {"CPIR match at the first byte",
         {0xED, 0xB1},
         [](z80_test_machine& m) {
             zcpu_state& c = m.cpu;
             c.a = 0x42, c.h = 0x20, c.l = 0x00, c.b = 0, c.c = 5, c.wz = 0x1234;
             z80_machine_load(m, 0x2000, {0x42, 0x00});
         },
         {16},
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.flag_z, 1);
             EXPECT_EQ(m.cpu.flag_pv, 1);
             EXPECT_EQ(m.cpu.b << 8 | m.cpu.c, 4);
             EXPECT_EQ(m.cpu.wz, 0x1236) << "two above its value before the step";
         }},
        {"CPIR without a match",
         {0xED, 0xB1},
         [](z80_test_machine& m) {
             zcpu_state& c = m.cpu;
             // Neither byte equals 0x42, so the count alone ends the search: the first step
             // repeats for 21 and the second brings BC to 0 for 16.
             c.a = 0x42, c.h = 0x20, c.l = 0x00, c.b = 0, c.c = 2;
             z80_machine_load(m, 0x2000, {0x01, 0x02});
         },
         {21, 16},
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.flag_z, 0);
             EXPECT_EQ(m.cpu.flag_pv, 0);
             EXPECT_EQ(m.cpu.wz, origin + 1 + 2) << "the repeat's value, then two above it at the end";
         }},
        {"CPDR that stops keeps wz",
         {0xED, 0xB9},
         [](z80_test_machine& m) {
             zcpu_state& c = m.cpu;
             // With BC = 1 the count runs out in the first step, so the cost is 16 whatever byte
             // lies at 0x2000.
             c.a = 0x42, c.h = 0x20, c.l = 0x00, c.b = 0, c.c = 1, c.wz = 0x1234;
         },
         {16},
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.wz, 0x1234); }},
        {"INIR B=2",
         {0xED, 0xB2},
         [](z80_test_machine& m) {
             zcpu_state& c = m.cpu;
             c.h = 0x20, c.l = 0x00, c.b = 2, c.c = 0x07;
             // The replies are used up in order, one for each port read, so 0x5A goes to 0x2000
             // and 0xA5 to 0x2001.
             m.port_replies = {0x5A, 0xA5};
         },
         {21, 16},
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0x2000], 0x5A);
             EXPECT_EQ(m.memory[0x2001], 0xA5);
             EXPECT_EQ(m.cpu.b, 0);
             EXPECT_EQ(m.cpu.flag_z, 1);
             ASSERT_EQ(m.ports.size(), 2u);
             EXPECT_EQ(m.ports[0].b, 2) << "read with B not yet decremented";
             EXPECT_EQ(m.cpu.wz, 0x0008) << "from the decremented B, + 1";
         }},
        {"OTDR B=2",
         {0xED, 0xBB},
         [](z80_test_machine& m) {
             zcpu_state& c = m.cpu;
             // HL starts at the upper byte, so 0x22 goes out before 0x11.
             c.h = 0x20, c.l = 0x01, c.b = 2, c.c = 0x0C;
             z80_machine_load(m, 0x2000, {0x11, 0x22});
         },
         {21, 16},
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.b, 0);
             EXPECT_EQ(m.cpu.flag_z, 1);
             EXPECT_EQ(m.cpu.flag_n, 1);
             ASSERT_EQ(m.ports.size(), 2u);
             EXPECT_EQ(m.ports[0], (z80_port_access{0x0C, 0xFF, 2, 0x22, true}));
             EXPECT_EQ(m.ports[1], (z80_port_access{0x0C, 0xFF, 1, 0x11, true}));
             EXPECT_EQ(m.cpu.wz, 0x000A) << "from the decremented B, - 2";
         }},
    };
    for (const repeat_case& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        start(m, k.program);
        k.setup(m);
        std::vector<uint32_t> costs;
        // While the instruction repeats, pc is back at origin after each step, and that keeps the
        // loop going. The limit of ten steps turns an instruction that never ends into a failed
        // cost comparison instead of a hang.
        do {
            costs.push_back(step(m));
        } while (m.cpu.pc == origin && costs.size() < 10);
        EXPECT_EQ(costs, k.step_costs);
        EXPECT_EQ(m.cpu.pc, origin + 2);
        k.check(m);
    }
}

// The interrupt is taken inside the second step, after its byte has moved and pc has gone back to
// the LDIR. The pushed return address is therefore the instruction itself, and a handler's return
// would carry on with the bytes still to be copied.
TEST(z80_block, interrupt_between_repeats_returns_to_the_instruction) {
    z80_test_machine m;
    start(m, {0xED, 0xB0}); // LDIR
    m.cpu.h = 0x20, m.cpu.d = 0x30, m.cpu.c = 3;
    m.cpu.iff1 = m.cpu.iff2 = 1;
    m.cpu.irq_mode = 1;
    step(m);
    // Raised only after the first step, so that step runs undisturbed. The next one costs 21 for
    // the repeating transfer plus 13 for entering the mode 1 handler at 0x0038.
    m.cpu.irq_line = 1;
    EXPECT_EQ(step(m), 21u + 13u);
    EXPECT_EQ(m.cpu.pc, 0x0038);
    EXPECT_EQ(m.memory[0x7FFE] | m.memory[0x7FFF] << 8, origin);
    // Two of the three bytes have moved, one in each step, so one is left for the resumed LDIR.
    EXPECT_EQ(m.cpu.c, 1);
}

// Single instructions from the flag, wz and flow corners.
struct corner_case {
    const char* name;
    std::vector<uint8_t> program;
    // Runs after start, so it can replace the registers that start sets, as the PUSH case does
    // with sp.
    std::function<void(z80_test_machine&)> setup;
    uint32_t cycles;
    std::function<void(const z80_test_machine&)> check;
};

TEST(z80_corners, unprefixed_and_cb) {
    const corner_case cases[] = {
        {"SUB 1 from 0",
         {0xD6, 0x01},
         [](z80_test_machine& m) { m.cpu.a = 0; },
         7,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.a, 0xFF);
             // The mask 0x97 keeps S, H, P/V, N and C and leaves Z, Y and X out. 0 - 1 borrows
             // into both nibbles, which sets H and C, while -1 fits a signed byte, so P/V is
             // clear: 0x93.
             EXPECT_EQ(z80_f_byte(m.cpu) & 0x97, 0x80 | 0x10 | 0x02 | 0x01) << "S H N C set, P/V clear";
         }},
        {"CP 0x28 takes Y and X from the operand",
         {0xFE, 0x28},
         [](z80_test_machine& m) { m.cpu.a = 0; },
         7,
         [](const z80_test_machine& m) {
             // The difference 0 - 0x28 is 0xD8, whose bit 5 is clear, so a set Y can only come
             // from the operand 0x28.
             EXPECT_EQ(m.cpu.flag_y, 1);
             EXPECT_EQ(m.cpu.flag_x, 1);
             EXPECT_EQ(m.cpu.a, 0);
         }},
        {"INC 0x7F overflows, keeps C",
         {0x3C},
         [](z80_test_machine& m) { m.cpu.a = 0x7F, m.cpu.flag_c = 1; },
         4,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.a, 0x80);
             EXPECT_EQ(m.cpu.flag_pv, 1);
             EXPECT_EQ(m.cpu.flag_h, 1);
             // The carry was set beforehand: INC must leave it alone, although it works out S, Z,
             // H and P/V anew.
             EXPECT_EQ(m.cpu.flag_c, 1);
         }},
        {"DEC 0x80 overflows",
         {0x3D},
         [](z80_test_machine& m) { m.cpu.a = 0x80, m.cpu.flag_c = 0; },
         4,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.a, 0x7F);
             EXPECT_EQ(m.cpu.flag_pv, 1);
             EXPECT_EQ(m.cpu.flag_h, 1);
             EXPECT_EQ(m.cpu.flag_n, 1);
             EXPECT_EQ(m.cpu.flag_c, 0);
         }},
        {"SLL 0x80",
         {0xCB, 0x37},
         [](z80_test_machine& m) { m.cpu.a = 0x80; },
         8,
         [](const z80_test_machine& m) {
             // SLL shifts a 1 into bit 0, so 0x80 becomes 0x01 with the old bit 7 in the carry. A
             // shift that filled with 0 would give 0x00.
             EXPECT_EQ(m.cpu.a, 0x01);
             EXPECT_EQ(m.cpu.flag_c, 1);
         }},
        {"BIT 7,(HL) takes Y and X from wz",
         {0xCB, 0x7E},
         [](z80_test_machine& m) { m.cpu.h = 0x40, m.cpu.wz = 0x2800, m.memory[0x4000] = 0x80; },
         12,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.flag_z, 0);
             EXPECT_EQ(m.cpu.flag_s, 1);
             EXPECT_EQ(m.cpu.flag_y, 1);
             EXPECT_EQ(m.cpu.flag_x, 1);
             EXPECT_TRUE(m.writes.empty());
             EXPECT_EQ(m.touched_list.size(), 3u) << "two opcode bytes and one data read";
         }},
        {"RLC (HL) writes back",
         {0xCB, 0x06},
         [](z80_test_machine& m) { m.cpu.h = 0x40, m.memory[0x4000] = 0x81; },
         15,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0x4000], 0x03);
             EXPECT_EQ(m.writes, std::vector<uint16_t>{0x4000});
         }},
        {"JR NZ not taken",
         {0x20, 0x10},
         [](z80_test_machine& m) { m.cpu.flag_z = 1, m.cpu.wz = 0x5555; },
         7,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.pc, origin + 2);
             EXPECT_EQ(m.cpu.wz, 0x5555);
         }},
        {"JR NZ taken backwards",
         {0x20, 0xFE},
         [](z80_test_machine& m) { m.cpu.flag_z = 0; },
         12,
         [](const z80_test_machine& m) {
             // The displacement 0xFE is -2 and counts from the address after the instruction:
             // 0x0102 - 2 is origin again.
             EXPECT_EQ(m.cpu.pc, origin);
             EXPECT_EQ(m.cpu.wz, origin);
         }},
        {"DJNZ with B=1 falls through",
         {0x10, 0xFE},
         [](z80_test_machine& m) { m.cpu.b = 1; },
         8,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.b, 0);
             EXPECT_EQ(m.cpu.pc, origin + 2);
         }},
        {"CALL NZ not taken sets wz",
         {0xC4, 0x34, 0x12},
         [](z80_test_machine& m) { m.cpu.flag_z = 1; },
         10,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.pc, origin + 3);
             // The target address is read even when the condition fails, so wz holds it although
             // pc moves on and nothing is pushed.
             EXPECT_EQ(m.cpu.wz, 0x1234);
             EXPECT_EQ(m.cpu.sp, 0x8000);
         }},
        {"CALL NZ taken",
         {0xC4, 0x34, 0x12},
         [](z80_test_machine& m) { m.cpu.flag_z = 0; },
         17,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.pc, 0x1234);
             EXPECT_EQ(m.memory[0x7FFE] | m.memory[0x7FFF] << 8, origin + 3);
         }},
        {"RET Z taken",
         {0xC8},
         [](z80_test_machine& m) {
             m.cpu.flag_z = 1, z80_machine_load(m, 0x8000, {0x78, 0x56});
         },
         11,
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.wz, 0x5678); }},
        {"ADD HL,BC carries out of bit 11",
         {0x09},
         [](z80_test_machine& m) {
             m.cpu.h = 0x0F, m.cpu.l = 0xFF, m.cpu.c = 0x01;
             m.cpu.flag_s = 1, m.cpu.flag_z = 1, m.cpu.flag_pv = 1;
         },
         11,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.h << 8 | m.cpu.l, 0x1000);
             // The whole flag byte is compared. 0x0FFF + 0x0001 = 0x1000 carries from bit 11 into
             // bit 12, which sets H, and S, Z and P/V keep the 1s from the setup: 0xD4.
             EXPECT_EQ(z80_f_byte(m.cpu), 0x80 | 0x40 | 0x10 | 0x04) << "H set; S Z P/V kept; C X Y clear";
             EXPECT_EQ(m.cpu.wz, 0x1000);
         }},
        {"OUT (0xFF),A",
         {0xD3, 0xFF},
         [](z80_test_machine& m) { m.cpu.a = 0x12; },
         11,
         [](const z80_test_machine& m) {
             // The low half of wz is the port number plus one, kept to eight bits: 0xFF + 1 gives
             // 0x00 and does not carry into the half that holds A, so the value is 0x1200 and not
             // 0x1300.
             EXPECT_EQ(m.cpu.wz, 0x1200);
             ASSERT_EQ(m.ports.size(), 1u);
             EXPECT_EQ(m.ports[0], (z80_port_access{0xFF, 0x12, 0, 0x12, true}));
         }},
        {"IN A,(n) passes the old A to the port callback",
         {0xDB, 0x0B},
         [](z80_test_machine& m) { m.cpu.a = 0x05, m.port_replies = {0x99}; },
         11,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.a, 0x99);
             EXPECT_EQ(m.ports[0].a, 0x05);
             // The high half is A before the read, 0x05, and the low half is the port 0x0B plus
             // one.
             EXPECT_EQ(m.cpu.wz, 0x050C);
         }},
        {"PUSH BC with SP=1 wraps",
         {0xC5},
         [](z80_test_machine& m) { m.cpu.sp = 1, m.cpu.b = 0x12, m.cpu.c = 0x34; },
         11,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0xFFFF], 0x34);
             EXPECT_EQ(m.memory[0x0000], 0x12);
             EXPECT_EQ(m.writes, (std::vector<uint16_t>{0xFFFF, 0x0000})) << "low byte first";
             // The stack pointer wraps within 16 bits: 1 - 2 is 0xFFFF, so the pushed word lies
             // across the end of the address space.
             EXPECT_EQ(m.cpu.sp, 0xFFFF);
         }},
    };
    for (const corner_case& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        start(m, k.program);
        k.setup(m);
        EXPECT_EQ(step(m), k.cycles);
        k.check(m);
    }
}

TEST(z80_corners, daa_after_add) {
    z80_test_machine m;
    start(m, {0xC6, 0x15, 0x27}); // ADD A,0x15; DAA
    m.cpu.a = 0x27;
    step(m);
    EXPECT_EQ(step(m), 4u);
    // The binary sum 0x27 + 0x15 is 0x3C. Its low digit is above 9, so DAA adds 6 and gives 0x42,
    // the decimal sum of 27 and 15, with no carry because it stays below 100.
    EXPECT_EQ(m.cpu.a, 0x42);
    EXPECT_EQ(m.cpu.flag_c, 0);
}

TEST(z80_corners, ex_af_twice_restores_everything) {
    z80_test_machine m;
    start(m, {0x08, 0x08});
    // The alternate flags are one byte, f_alt, while the current ones are separate fields, so the
    // test goes through z80_set_f_byte and z80_f_byte. 0x5A and 0xA5 are complements: each
    // exchange has to change all eight bits.
    m.cpu.a = 0x12, m.cpu.a_alt = 0x34, m.cpu.f_alt = 0x5A;
    z80_set_f_byte(m.cpu, 0xA5);
    step(m);
    EXPECT_EQ(m.cpu.a, 0x34);
    EXPECT_EQ(z80_f_byte(m.cpu), 0x5A);
    step(m);
    EXPECT_EQ(m.cpu.a, 0x12);
    EXPECT_EQ(z80_f_byte(m.cpu), 0xA5);
    EXPECT_EQ(m.cpu.a_alt, 0x34);
    EXPECT_EQ(m.cpu.f_alt, 0x5A);
}

TEST(z80_corners, index_group) {
    const corner_case cases[] = {
        {"LD A,(IX-128)",
         {0xDD, 0x7E, 0x80},
         [](z80_test_machine& m) { m.cpu.ix = 0x1000, m.memory[0x0F80] = 0x77; },
         19,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.a, 0x77);
             // The displacement byte 0x80 is signed, -128, so the address is 0x1000 - 0x80 =
             // 0x0F80, and wz keeps it.
             EXPECT_EQ(m.cpu.wz, 0x0F80);
         }},
        {"LD B,IXH",
         {0xDD, 0x44},
         [](z80_test_machine& m) { m.cpu.ix = 0xAB12; },
         8,
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.b, 0xAB); }},
        {"LD H,(IX+5) loads the real H",
         {0xDD, 0x66, 0x05},
         [](z80_test_machine& m) { m.cpu.ix = 0x3000, m.memory[0x3005] = 0x9C; },
         19,
         [](const z80_test_machine& m) {
             // The prefix turns H into the high half of IX only where no memory operand is
             // involved, as in LD B,IXH above. With (IX+5) in the instruction H means the real
             // register, and IX stays as it was.
             EXPECT_EQ(m.cpu.h, 0x9C);
             EXPECT_EQ(m.cpu.ix, 0x3000);
         }},
        {"EX DE,HL behind DD swaps DE and HL",
         {0xDD, 0xEB},
         [](z80_test_machine& m) { m.cpu.ix = 0x1111, m.cpu.d = 0x22, m.cpu.h = 0x33; },
         8,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.d, 0x33);
             EXPECT_EQ(m.cpu.h, 0x22);
             EXPECT_EQ(m.cpu.ix, 0x1111);
         }},
        {"RLC (IX+2)",
         {0xDD, 0xCB, 0x02, 0x06},
         [](z80_test_machine& m) { m.cpu.ix = 0x2000, m.memory[0x2002] = 0x81; },
         23,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0x2002], 0x03);
             // The low three bits of the last opcode byte, 6, name no register, so the result goes
             // to memory alone. In the next case they are 0, which names B, and B gets a copy of
             // 0x03 as well.
             EXPECT_EQ(m.cpu.b, 0);
         }},
        {"RLC (IX+2) copied into B",
         {0xDD, 0xCB, 0x02, 0x00},
         [](z80_test_machine& m) { m.cpu.ix = 0x2000, m.memory[0x2002] = 0x81; },
         23,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0x2002], 0x03);
             EXPECT_EQ(m.cpu.b, 0x03);
         }},
        {"SET 0,(IY+1) copied into the real L",
         {0xFD, 0xCB, 0x01, 0xC5},
         [](z80_test_machine& m) { m.cpu.iy = 0x2000, m.memory[0x2001] = 0x40; },
         23,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.memory[0x2001], 0x41);
             // Register bits 5 name L, and the copy goes to the real L, not to the low half of IY:
             // 0x40 with bit 0 set is 0x41 in both places.
             EXPECT_EQ(m.cpu.l, 0x41);
             EXPECT_EQ(m.cpu.iy, 0x2000);
         }},
        {"BIT 0,(IX-1) takes Y and X from the address",
         {0xDD, 0xCB, 0xFF, 0x46},
         [](z80_test_machine& m) { m.cpu.ix = 0x2801, m.memory[0x2800] = 0x00; },
         20,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.flag_z, 1);
             // The byte tested is 0, so Y and X cannot come from it; they are bits 5 and 3 of the
             // address's high byte, 0x28.
             EXPECT_EQ(m.cpu.flag_y, 1);
             EXPECT_EQ(m.cpu.flag_x, 1);
             EXPECT_EQ(m.cpu.wz, 0x2800);
             EXPECT_TRUE(m.writes.empty());
         }},
        {"BIT with register bits writes no register",
         {0xDD, 0xCB, 0x00, 0x40},
         [](z80_test_machine& m) { m.cpu.ix = 0x2000, m.cpu.b = 0x5A, m.memory[0x2000] = 0x01; },
         20,
         [](const z80_test_machine& m) {
             // The same register bits would copy the result of a rotate or SET into B, but BIT
             // yields only flags.
             EXPECT_EQ(m.cpu.b, 0x5A);
             EXPECT_EQ(m.cpu.flag_z, 0);
         }},
        {"(IX+d) wraps at 0xFFFF",
         {0xDD, 0x34, 0x7F},
         [](z80_test_machine& m) { m.cpu.ix = 0xFFF0; },
         23,
         [](const z80_test_machine& m) {
             // 0xFFF0 + 0x7F is 0x1006F, which is kept to 16 bits as 0x006F.
             EXPECT_EQ(m.memory[0x006F], 0x01);
             EXPECT_EQ(m.cpu.wz, 0x006F);
         }},
        {"LD (IX+d),n reads d before n",
         {0xDD, 0x36, 0x03, 0x99},
         [](z80_test_machine& m) { m.cpu.ix = 0x4000; },
         19,
         [](const z80_test_machine& m) { EXPECT_EQ(m.memory[0x4003], 0x99); }},
        {"LD IXL,IXH",
         {0xDD, 0x6C},
         [](z80_test_machine& m) { m.cpu.ix = 0xAB12; },
         8,
         [](const z80_test_machine& m) { EXPECT_EQ(m.cpu.ix, 0xABAB); }},
        {"JP (IY) keeps wz",
         {0xFD, 0xE9},
         [](z80_test_machine& m) { m.cpu.iy = 0x4321, m.cpu.wz = 0x1111; },
         8,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.pc, 0x4321);
             // JP (IY) takes the register itself as the target and reads no memory there, so no
             // address passes through wz.
             EXPECT_EQ(m.cpu.wz, 0x1111);
         }},
        {"EX (SP),IX",
         {0xDD, 0xE3},
         [](z80_test_machine& m) {
             m.cpu.ix = 0x1234, z80_machine_load(m, 0x8000, {0x78, 0x56});
         },
         23,
         [](const z80_test_machine& m) {
             EXPECT_EQ(m.cpu.ix, 0x5678);
             EXPECT_EQ(m.cpu.wz, 0x5678);
             // The two words change places, low byte at the lower address: 0x5678 comes off the
             // stack and 0x1234 takes its place.
             EXPECT_EQ(m.memory[0x8000], 0x34);
             EXPECT_EQ(m.memory[0x8001], 0x12);
         }},
    };
    for (const corner_case& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        start(m, k.program);
        k.setup(m);
        EXPECT_EQ(step(m), k.cycles);
        k.check(m);
    }
}

// An undefined code behind ED acts as an 8 T-state no-operation that writes one line to stderr.
// Registers get distinct values beforehand, so that a code decoded as a real instruction would
// show; irq_mode 2, for instance, would reveal 4E or 6E being taken for an interrupt mode
// instruction.
TEST(z80_corners, undefined_ed_opcode_reports_and_changes_nothing_else) {
    for (uint8_t code : {0x00, 0x4E, 0x6E, 0x77, 0x7F, 0x80, 0xA4, 0xBF, 0xFF}) {
        z80_test_machine m;
        start(m, {0xED, code});
        m.cpu.a = 0x12, m.cpu.irq_mode = 2, m.cpu.wz = 0x3333, m.cpu.r = 5;
        z80_set_f_byte(m.cpu, 0x55);
        zcpu_state before = m.cpu;
        testing::internal::CaptureStderr();
        EXPECT_EQ(step(m), 8u);
        char expected[32];
        std::snprintf(expected, sizeof expected, "unknown ED opcode: %02X\n", code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        zcpu_state after = m.cpu;
        EXPECT_EQ(after.r, 7);
        EXPECT_EQ(after.pc, origin + 2);
        // These are the three fields that the step is expected to change, two of them checked just
        // above and the cycles through step. Putting them back lets a single memcmp compare all
        // the others; a new field that each step changes would have to be restored here too.
        after.r = before.r, after.pc = before.pc, after.cycles = before.cycles;
        EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "code " << int(code);
        EXPECT_TRUE(m.writes.empty());
        EXPECT_TRUE(m.ports.empty());
    }
}

// The counterpart of the test above: 60 codes from 0x40 to 0x7F, without the four reported ones,
// and 16 block instructions must run without a message.
TEST(z80_corners, defined_ed_opcodes_print_nothing) {
    std::vector<int> codes;
    for (int code = 0x40; code < 0x80; ++code)
        if (code != 0x4E && code != 0x6E && code != 0x77 && code != 0x7F) codes.push_back(code);
    for (int row : {0xA0, 0xA8, 0xB0, 0xB8})
        for (int k = 0; k < 4; ++k) codes.push_back(row + k);
    for (int code : codes) {
        z80_test_machine m;
        // The two zero bytes are the address operand of the four-byte loads such as LD (nn),BC;
        // the other codes do not reach them in their one step.
        start(m, {0xED, uint8_t(code), 0x00, 0x00});
        m.cpu.b = 1, m.cpu.c = 1; // the block instructions stop after one step
        testing::internal::CaptureStderr();
        uint32_t cycles = step(m);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "code " << code;
        // The prefix and the opcode cost at least 4 T-states each, so a smaller sum would mean
        // that one of them was not charged.
        EXPECT_GE(cycles, 8u) << "code " << code;
    }
}

} // namespace
