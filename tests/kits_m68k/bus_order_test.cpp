// Which callback the kit uses for what, and in which order: fetches through
// the immediate reads only, predecrement long writes low word first,
// exception entry PC, SR, vector.
#include "tests/kits_m68k/kit_fixture.h"

namespace {

// Runs a few machine words at a time on the emulated CPU and checks the recorded bus accesses,
// along with registers and cycles. A test places code with program(), sets registers, starts the
// log just before m68k_execute, and then compares data_events(), which leaves out instruction
// fetches. The comparison covers the whole list, so an extra, missing or reordered access fails
// it. Table-driven tests call SetUp() again for each row to start from a fresh machine.
constexpr uint16_t nop = 0x4E71;

class bus_order_test : public kit_test {};

TEST_F(bus_order_test, move_long_to_predecrement_writes_low_word_first) {
    program({0x2100}); // move.l d0,-(a0)
    m68k_set_reg(M68K_REG_D0, 0x11223344);
    m68k_set_reg(M68K_REG_A0, 0x3000);
    bus_log_start();
    // A budget of one cycle still runs one whole instruction, so the log holds that instruction
    // alone.
    m68k_execute(1);
    // A0 drops by 4 in two word steps: the low half 0x3344 goes to 0x2FFE, then the high half
    // 0x1122 to 0x2FFC.
    std::vector<bus_event> expect = {{bus_kind::write16, 0x2FFE, 0x3344},
                                     {bus_kind::write16, 0x2FFC, 0x1122}};
    EXPECT_EQ(data_events(), expect);
    EXPECT_EQ(reg(M68K_REG_A0), 0x2FFCu);
}

TEST_F(bus_order_test, movem_long_to_predecrement_writes_descending_words) {
    // The register mask is reversed for predecrement: bit 15 is D0, so 0xE000 selects D0, D1 and
    // D2.
    program({0x48E7, 0xE000}); // movem.l d0-d2,-(a7)
    m68k_set_reg(M68K_REG_D0, 0x00000A0B);
    m68k_set_reg(M68K_REG_D1, 0x11112222);
    m68k_set_reg(M68K_REG_D2, 0x33334444);
    bus_log_start();
    // 8 cycles of base cost plus 8 for each of the three long registers, 32 in all.
    EXPECT_EQ(m68k_execute(1), 8 + 3 * 8);
    // D2 is stored first and D0 last, each low word first, which leaves D0, D1, D2 in ascending
    // memory. The zero high word of D0 is still written.
    std::vector<bus_event> expect = {
        {bus_kind::write16, stack_top - 2, 0x4444},  {bus_kind::write16, stack_top - 4, 0x3333},
        {bus_kind::write16, stack_top - 6, 0x2222},  {bus_kind::write16, stack_top - 8, 0x1111},
        {bus_kind::write16, stack_top - 10, 0x0A0B}, {bus_kind::write16, stack_top - 12, 0x0000}};
    EXPECT_EQ(data_events(), expect);
    EXPECT_EQ(reg(M68K_REG_A7), stack_top - 12);
}

TEST_F(bus_order_test, other_long_writes_use_the_32_bit_callback) {
    struct {
        std::initializer_list<uint16_t> code;
        bus_event write;
    } cases[] = {
        {{0x2080}, {bus_kind::write32, 0x3000, 0xCAFEF00D}},                   // move.l d0,(a0)
        {{0x4EB8, 0x1100}, {bus_kind::write32, stack_top - 4, code_base + 4}}, // jsr $1100.w
        {{0x6100, 0x0010}, {bus_kind::write32, stack_top - 4, code_base + 4}}, // bsr.w
        {{0x4878, 0x1234}, {bus_kind::write32, stack_top - 4, 0x1234}},        // pea $1234.w
    };
    for (const auto& c : cases) {
        // The test framework runs SetUp only once per test, so without this call a row would
        // inherit the stack pointer and memory of the row before it.
        SetUp();
        program(c.code);
        m68k_set_reg(M68K_REG_D0, 0xCAFEF00D);
        m68k_set_reg(M68K_REG_A0, 0x3000);
        bus_log_start();
        m68k_execute(1);
        std::vector<bus_event> expect = {c.write};
        EXPECT_EQ(data_events(), expect);
    }
}

TEST_F(bus_order_test, read_modify_write_long_to_predecrement_is_read32_then_write32) {
    program({0x00A4, 0x0000, 0x0001}); // ori.l #1,-(a4)
    // The predecrement takes A4 from 0x3004 to 0x3000, and the read and the write both use that
    // one address. Unlike the plain move, the long write is not split into words.
    m68k_set_reg(M68K_REG_A4, 0x3004);
    bus_poke32(0x3000, 0x80000000);
    bus_log_start();
    m68k_execute(1);
    std::vector<bus_event> expect = {{bus_kind::read32, 0x3000, 0x80000000},
                                     {bus_kind::write32, 0x3000, 0x80000001}};
    EXPECT_EQ(data_events(), expect);
}

TEST_F(bus_order_test, tas_writes_its_result_back) {
    program({0x4AD0}); // tas (a0)
    m68k_set_reg(M68K_REG_A0, 0x3001);
    bus_memory()[0x3001] = 0x05;
    bus_log_start();
    m68k_execute(1);
    // The written byte is 0x05 | 0x80 = 0x85.
    std::vector<bus_event> expect = {{bus_kind::read8, 0x3001, 0x05}, {bus_kind::write8, 0x3001, 0x85}};
    EXPECT_EQ(data_events(), expect);
    EXPECT_EQ(sr() & 0x0F, 0u); // N Z V C from the byte before bit 7 was set
}

TEST_F(bus_order_test, fetches_never_use_the_data_callbacks) {
    // Code that reads immediates, absolute and PC-relative operands, jumps and calls.
    program({
        0x203C, 0x1234, 0x5678, // move.l #$12345678,d0
        0x2238, 0x2000,         // move.l $2000.w,d1
        0x303A, 0x0010,         // move.w $10(pc),d0: data at code_base + 0x1C
        0x2430, 0x1008,         // move.l 8(a0,d1.w),d2
        0x4EB8, 0x1100,         // jsr $1100.w
        0x6002,                 // bra.s +2
        nop, nop,               //
    });
    program({0x4E75}, 0x1100); // rts
    // This value lands in D1 and then serves as an index: 8(a0,d1.w) is 0x3000 + 0x10 + 8 =
    // 0x3018, the address of the third read below.
    bus_poke32(0x2000, 0x00000010);
    m68k_set_reg(M68K_REG_A0, 0x3000);
    bus_log_start();
    // Seven steps: four moves, jsr, the rts at 0x1100, and bra. The branch sits at offset 0x16, so
    // its target is 0x18 + 2 = 0x1A, the second NOP.
    for (int i = 0; i < 7; ++i) m68k_execute(1);
    EXPECT_EQ(pc(), code_base + 0x1A);
    // A PC-relative operand counts as data even though it lies next to the code: its base is the
    // extension word at offset 0x0C, and 0x0C + 0x10 = 0x1C. The last two events are the jsr push
    // and the rts pop of the same return address.
    std::vector<bus_event> expect = {{bus_kind::read32, 0x2000, 0x10},
                                     {bus_kind::read16, code_base + 0x1C, 0},
                                     {bus_kind::read32, 0x3018, 0},
                                     {bus_kind::write32, stack_top - 4, code_base + 0x16},
                                     {bus_kind::read32, stack_top - 4, code_base + 0x16}};
    EXPECT_EQ(data_events(), expect);
    for (const bus_event& e : bus_log()) {
        if (e.kind != bus_kind::fetch16 && e.kind != bus_kind::fetch32) continue;
        // The range stops at 0x1C, just past the last NOP, so a fetch of the PC-relative data word
        // would fail here.
        bool in_code = (e.address >= code_base && e.address < code_base + 0x1C) || e.address == 0x1100;
        EXPECT_TRUE(in_code) << e;
    }
}

// Exception entry: PC as one 32-bit write, then SR, then the vector read.
TEST_F(bus_order_test, exception_entry_order_and_stacked_address) {
    struct {
        const char* what;
        std::initializer_list<uint16_t> code;
        uint32_t vector;
        uint32_t stacked; // offset from code_base
        int cycles;
    } cases[] = {
        {"illegal", {0x4AFC}, 4, 0, 34},
        {"unimplemented word", {0x4E74}, 4, 0, 34},
        {"divu by zero", {0x80C1}, 5, 2, 140 + 38},
        {"divu #0", {0x80FC, 0x0000}, 5, 4, 140 + 4 + 38},
        {"chk out of bounds", {0x4181}, 6, 2, 10 + 40},
        {"chk (a0) out of bounds", {0x4190}, 6, 2, 10 + 4 + 40},
        {"line 1010", {0xA123}, 10, 0, 34},
        {"line 1111", {0xF200}, 11, 0, 34},
        {"trap #3", {0x4E43}, 35, 2, 34},
        {"trapv with V set", {0x4E76}, 7, 2, 34},
    };
    for (const auto& c : cases) {
        SetUp();
        program(c.code);
        m68k_set_reg(M68K_REG_SR, 0x2702); // V set for TRAPV
        m68k_set_reg(M68K_REG_D0, 5);      // CHK: 5 against a bound of -1
        m68k_set_reg(M68K_REG_D1, 0xFFFF); // CHK bound; DIVU by D1 uses the low word...
        // Dividing by the 0xFFFF that CHK needs as its bound of -1 would not trap.
        if (c.vector == 5) m68k_set_reg(M68K_REG_D1, 0);
        m68k_set_reg(M68K_REG_A0, 0x3000);
        bus_poke16(0x3000, 0xFFFF);
        bus_log_start();
        EXPECT_EQ(m68k_execute(1), c.cycles) << c.what;
        uint32_t stacked = code_base + c.stacked;
        std::vector<bus_event> events = data_events();
        // A memory operand is read before the exception starts, so it is dropped to leave only the
        // entry sequence. The zero of divu #0 is fetched as code and never shows up here.
        if (!events.empty() && events.front().kind == bus_kind::read16)
            events.erase(events.begin()); // CHK (a0)
        // Taken back from memory, so this test fixes the place and order of the SR push but not
        // its value.
        uint32_t sr_pushed = bus_peek16(stack_top - 6);
        std::vector<bus_event> expect = {{bus_kind::write32, stack_top - 4, stacked},
                                         {bus_kind::write16, stack_top - 6, sr_pushed},
                                         {bus_kind::read32, c.vector * 4, handler_of(c.vector)}};
        EXPECT_EQ(events, expect) << c.what;
        EXPECT_EQ(pc(), handler_of(c.vector)) << c.what;
        EXPECT_EQ(reg(M68K_REG_A7), stack_top - 6) << c.what;
    }
}

TEST_F(bus_order_test, exception_clears_trace_and_keeps_mask_and_flags) {
    program({0x4AFC}); // illegal, from user mode with T set
    // SR goes first because its S bit decides which stack pointer A7 names. With S clear, the A7
    // write below sets the user stack and ISP sets the stored supervisor one.
    m68k_set_reg(M68K_REG_SR, 0x831F);
    m68k_set_reg(M68K_REG_A7, 0x6000);
    m68k_set_reg(M68K_REG_ISP, stack_top);
    m68k_execute(1);
    EXPECT_EQ(sr(), 0x231Fu);
    EXPECT_EQ(bus_peek16(stack_top - 6), 0x831F);
    EXPECT_EQ(reg(M68K_REG_USP), 0x6000u);
}

TEST_F(bus_order_test, rte_pops_sr_then_pc_and_switches_stacks_after) {
    program({0x4E73}); // rte
    m68k_set_reg(M68K_REG_A7, stack_top - 6);
    bus_poke16(stack_top - 6, 0x0004);
    bus_poke32(stack_top - 4, 0x1234);
    bus_log_start();
    EXPECT_EQ(m68k_execute(1), 20);
    // Both reads use the supervisor stack although the popped SR clears S. Switching right after
    // the SR read would take the PC from the user stack.
    std::vector<bus_event> expect = {{bus_kind::read16, stack_top - 6, 0x0004},
                                     {bus_kind::read32, stack_top - 4, 0x1234}};
    EXPECT_EQ(data_events(), expect);
    EXPECT_EQ(pc(), 0x1234u);
    EXPECT_EQ(sr(), 0x0004u);
    EXPECT_EQ(reg(M68K_REG_A7), 0x6000u);    // the user stack pointer
    EXPECT_EQ(reg(M68K_REG_ISP), stack_top); // the supervisor one, past the frame
}

TEST_F(bus_order_test, byte_access_through_a7_keeps_it_even) {
    // A byte step through A7 moves it by 2 instead of 1, so the byte lands at stack_top - 2 and
    // the postincrement brings A7 back to stack_top.
    program({0x1F00, 0x101F}); // move.b d0,-(a7); move.b (a7)+,d0
    m68k_set_reg(M68K_REG_D0, 0x5A);
    m68k_execute(1);
    EXPECT_EQ(reg(M68K_REG_A7), stack_top - 2);
    EXPECT_EQ(bus_memory()[stack_top - 2], 0x5A);
    m68k_execute(1);
    EXPECT_EQ(reg(M68K_REG_A7), stack_top);
}

} // namespace
