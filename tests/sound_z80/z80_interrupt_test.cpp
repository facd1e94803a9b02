// The record, reset, refresh register, EI delay, HALT, NMI and the three
// maskable interrupt modes.
#include "tests/sound_z80/z80_test_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Little-endian word at SP, the layout that a PUSH or an interrupt acceptance leaves behind;
// nothing is popped. The address sum is an int, so it is cast back to 16 bits: with sp = 0xFFFF
// the high byte comes from 0x0000 and not from index 0x10000.
uint16_t stacked_word(const z80_test_machine& m) {
    return uint16_t(m.memory[m.cpu.sp] | m.memory[uint16_t(m.cpu.sp + 1)] << 8);
}

// Copies one raw byte out of the struct. The flag and interrupt bits are bit-fields, which
// offsetof cannot name, so callers pass the offset of the plain member before them plus one.
uint8_t byte_at(const zcpu_state& cpu, size_t offset) {
    uint8_t byte;
    std::memcpy(&byte, reinterpret_cast<const char*>(&cpu) + offset, 1);
    return byte;
}

// Runs steps and returns the T-states of each.
std::vector<uint32_t> run_steps(z80_test_machine& m, int steps) {
    std::vector<uint32_t> costs;
    for (int k = 0; k < steps; ++k) {
        uint32_t start = m.cpu.cycles;
        zcpu_run_instruction(m.cpu);
        costs.push_back(m.cpu.cycles - start);
    }
    return costs;
}

TEST(z80_state, reset_sets_documented_values_and_clears_callbacks) {
    z80_test_machine m;
    // A non-zero fill makes the zero checks below mean something: each field must really have been
    // written by the reset. For example, 0xA5 & 0x1F is 0x05, so uncleared interrupt bits would
    // show up in the last check.
    std::memset(static_cast<void*>(&m.cpu), 0xA5, sizeof m.cpu);
    zcpu_reset(m.cpu);
    const zcpu_state& cpu = m.cpu;
    // The callbacks are null after a bare zcpu_reset, so this test only inspects state. The tests
    // that run instructions start from z80_machine_reset instead.
    EXPECT_EQ(cpu.mem_read, nullptr);
    EXPECT_EQ(cpu.mem_write, nullptr);
    EXPECT_EQ(cpu.port_read, nullptr);
    EXPECT_EQ(cpu.port_write, nullptr);
    EXPECT_EQ(cpu.context, nullptr);
    EXPECT_EQ(cpu.cycles, 0u);
    EXPECT_EQ(cpu.pc, 0);
    EXPECT_EQ(cpu.sp, 0xFFFF);
    EXPECT_EQ(cpu.ix, 0);
    EXPECT_EQ(cpu.iy, 0);
    EXPECT_EQ(cpu.wz, 0);
    EXPECT_EQ(cpu.a, 0xFF);
    for (uint8_t v :
         {cpu.b, cpu.c, cpu.d, cpu.e, cpu.h, cpu.l, cpu.a_alt, cpu.b_alt, cpu.c_alt, cpu.d_alt, cpu.e_alt,
          cpu.h_alt, cpu.l_alt, cpu.f_alt, cpu.i, cpu.r, cpu.ei_delay, cpu.irq_mode, cpu.irq_data})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(byte_at(cpu, offsetof(zcpu_state, r) + 1), 0xFF) << "all eight main flags set";
    // Only the five named bits are checked; the mask leaves the upper three bits of the byte
    // unconstrained.
    EXPECT_EQ(byte_at(cpu, offsetof(zcpu_state, irq_data) + 1) & 0x1F, 0) << "iff1 iff2 halted irq_line nmi";
}

TEST(z80_state, push_af_after_reset_pushes_ffff) {
    z80_test_machine m;
    z80_machine_reset(m);
    z80_machine_load(m, 0x0000, {0xF5}); // PUSH AF
    zcpu_run_instruction(m.cpu);
    // SP starts at 0xFFFF, so the two bytes land at 0xFFFE and 0xFFFD. A = 0xFF and eight set
    // flags make the pushed word 0xFFFF.
    EXPECT_EQ(m.cpu.sp, 0xFFFD);
    EXPECT_EQ(stacked_word(m), 0xFFFF);
    EXPECT_EQ(m.cpu.cycles, 11u);
}

// The flag bits are F reversed from bit 0; the interrupt bits follow in order.
TEST(z80_state, flag_and_interrupt_bits_are_packed_from_bit_zero) {
    struct bit_case {
        void (*set)(zcpu_state&);
        size_t offset;
        uint8_t byte;
    };
    // Both packed bytes directly follow a plain uint8_t member. Inserting a field after r or
    // irq_data, or reordering the bits, changes this layout and fails the test.
    const size_t flags = offsetof(zcpu_state, r) + 1, irq = offsetof(zcpu_state, irq_data) + 1;
    // Each setter turns on exactly one bit. Carry shows the reversal: it is bit 0 of the
    // architectural F but 0x80 here, so the stored byte cannot be used directly as F.
    const bit_case cases[] = {
        {[](zcpu_state& c) { c.flag_s = 1; }, flags, 0x01},
        {[](zcpu_state& c) { c.flag_z = 1; }, flags, 0x02},
        {[](zcpu_state& c) { c.flag_y = 1; }, flags, 0x04},
        {[](zcpu_state& c) { c.flag_h = 1; }, flags, 0x08},
        {[](zcpu_state& c) { c.flag_x = 1; }, flags, 0x10},
        {[](zcpu_state& c) { c.flag_pv = 1; }, flags, 0x20},
        {[](zcpu_state& c) { c.flag_n = 1; }, flags, 0x40},
        {[](zcpu_state& c) { c.flag_c = 1; }, flags, 0x80},
        {[](zcpu_state& c) { c.iff1 = 1; }, irq, 0x01},
        {[](zcpu_state& c) { c.iff2 = 1; }, irq, 0x02},
        {[](zcpu_state& c) { c.halted = 1; }, irq, 0x04},
        {[](zcpu_state& c) { c.irq_line = 1; }, irq, 0x08},
        {[](zcpu_state& c) { c.nmi_pending = 1; }, irq, 0x10},
    };
    for (const bit_case& k : cases) {
        zcpu_state cpu{};
        k.set(cpu);
        EXPECT_EQ(byte_at(cpu, k.offset), k.byte);
        // The byte that was not targeted must stay zero, which catches a bit that has moved into
        // the wrong group.
        EXPECT_EQ(byte_at(cpu, k.offset == flags ? irq : flags), 0);
    }
}

TEST(z80_state, refresh_register_keeps_bit_7_and_wraps_low_bits) {
    // Only the low seven bits count. 0xFF becomes 0x80 because 0x7F wraps to 0 under a kept bit 7,
    // and 0x7F becomes 0x00 without carrying into bit 7.
    const struct {
        uint8_t before, after;
    } cases[] = {{0xFF, 0x80}, {0x7F, 0x00}, {0x00, 0x01}, {0x80, 0x81}};
    for (const auto& k : cases) {
        z80_test_machine m;
        z80_machine_reset(m);
        m.cpu.r = k.before;
        zcpu_run_instruction(m.cpu); // NOP
        EXPECT_EQ(m.cpu.r, k.after) << int(k.before);
    }
}

TEST(z80_state, word_read_at_ffff_takes_high_byte_from_0000) {
    z80_test_machine m;
    z80_machine_reset(m);
    // The program sits at 0x0100 so that its bytes do not overlap 0x0000, which supplies the high
    // half of the operand.
    z80_machine_load(m, 0x0100, {0x2A, 0xFF, 0xFF}); // LD HL,(0xFFFF)
    m.memory[0xFFFF] = 0x34;
    m.memory[0x0000] = 0x12;
    m.cpu.pc = 0x0100;
    zcpu_run_instruction(m.cpu);
    EXPECT_EQ(m.cpu.h, 0x12);
    EXPECT_EQ(m.cpu.l, 0x34);
    // WZ ends at the operand address plus one, and 0xFFFF + 1 wraps to 0x0000.
    EXPECT_EQ(m.cpu.wz, 0x0000);
}

// One NOP at 0x0100 with interrupts enabled and the line raised: the step
// runs the NOP and then accepts the interrupt.
struct acceptance_case {
    const char* name;
    uint8_t mode, i, irq_data;
    uint16_t vector_address, vector; // mode 2 only
    uint16_t pc_after;
    uint32_t step_cost; // NOP + acceptance
    // R after the step, starting from 0: one for the NOP, one for the acceptance, and in mode 0
    // one more for the opcode taken from the bus.
    int refresh_steps;
    // False only for the mode 0 NOP, which leaves the stack alone and lets execution continue at
    // 0x0101.
    bool pushes;
};

TEST(z80_interrupts, maskable_acceptance_in_each_mode) {
    // Mode 0 costs 11 plus the instruction supplied by the bus: 11 + 4 for NOP, 11 + 11 for RST.
    // The mode 2 address is I * 256 + irq_data, so 0x12 and 0x40 give 0x1240, where the bytes
    // 0x45, 0x23 form 0x2345.
    const acceptance_case cases[] = {
        {"mode 0 executes NOP from the bus", 0, 0, 0x00, 0, 0, 0x0101, 4 + 15, 3, false},
        {"mode 0 executes RST 38h from the bus", 0, 0, 0xFF, 0, 0, 0x0038, 4 + 11 + 11, 3, true},
        {"mode 1 calls 0x0038", 1, 0, 0x00, 0, 0, 0x0038, 4 + 13, 2, true},
        {"mode 2 reads the vector at I x 256", 2, 0x12, 0x00, 0x1200, 0x5634, 0x5634, 4 + 19, 2, true},
        {"mode 2 adds the bus byte", 2, 0x12, 0x40, 0x1240, 0x2345, 0x2345, 4 + 19, 2, true},
        {"mode 2 vector word wraps at 0xFFFF", 2, 0xFF, 0xFF, 0xFFFF, 0x0AB0, 0x0AB0, 4 + 19, 2, true},
    };
    for (const acceptance_case& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        z80_machine_reset(m);
        zcpu_state& cpu = m.cpu;
        // Running from 0x0100 keeps the NOP clear of 0x0000, where the wrapping mode 2 case stores
        // its vector's high byte.
        cpu.pc = 0x0100;
        cpu.sp = 0x8000;
        cpu.r = 0;
        cpu.iff1 = cpu.iff2 = 1;
        cpu.irq_mode = k.mode;
        cpu.i = k.i;
        cpu.irq_data = k.irq_data;
        cpu.irq_line = 1;
        if (k.mode == 2) {
            m.memory[k.vector_address] = uint8_t(k.vector);
            m.memory[uint16_t(k.vector_address + 1)] = uint8_t(k.vector >> 8);
        }
        zcpu_run_instruction(cpu);
        EXPECT_EQ(cpu.pc, k.pc_after);
        EXPECT_EQ(cpu.cycles, k.step_cost);
        EXPECT_EQ(cpu.r, k.refresh_steps);
        // A maskable acceptance clears both flip-flops, unlike an NMI, which leaves iff2 as it
        // was.
        EXPECT_EQ(cpu.iff1, 0);
        EXPECT_EQ(cpu.iff2, 0);
        EXPECT_EQ(cpu.irq_line, 0) << "the core clears the line it accepts";
        if (k.pushes) {
            EXPECT_EQ(cpu.sp, 0x7FFE);
            // The return address is that of the instruction after the NOP, because the interrupt
            // check comes at the end of the step.
            EXPECT_EQ(stacked_word(m), 0x0101);
            EXPECT_EQ(cpu.wz, k.pc_after);
        } else {
            EXPECT_EQ(cpu.sp, 0x8000);
        }
    }
}

TEST(z80_interrupts, line_is_ignored_while_disabled) {
    z80_test_machine m;
    z80_machine_reset(m);
    m.cpu.irq_mode = 1;
    m.cpu.irq_line = 1;
    run_steps(m, 3); // NOPs with iff1 = 0
    EXPECT_EQ(m.cpu.pc, 3);
    // A request that is not accepted stays pending; the line is cleared by acceptance, not by the
    // check. The cost stays at 3 * 4 = 12, so an ignored request adds no time.
    EXPECT_EQ(m.cpu.irq_line, 1);
    EXPECT_EQ(m.cpu.cycles, 12u);
}

// Programs at 0x0000 with the line held in mode 1: the step after which the
// interrupt is accepted and the address it pushes.
TEST(z80_interrupts, ei_delay_lets_one_instruction_run) {
    // The check that ends an EI's own step never accepts. In "EI; EI; NOP" the second EI starts
    // the delay again, so acceptance moves to step 3. In "EI; DI" the DI disables interrupts
    // before the check after it. LD A,n is two bytes long, hence the pushed 0x0003.
    const struct {
        const char* name;
        std::vector<uint8_t> program;
        int accepted_after_step; // 1-based; 0 = never within 4 steps
        uint16_t pushed;
    } cases[] = {
        {"EI; NOP", {0xFB, 0x00, 0x00, 0x00}, 2, 0x0002},
        {"EI; EI; NOP", {0xFB, 0xFB, 0x00, 0x00}, 3, 0x0003},
        {"EI; DI", {0xFB, 0xF3, 0x00, 0x00}, 0, 0},
        {"EI; LD A,n", {0xFB, 0x3E, 0x42, 0x00}, 2, 0x0003},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        z80_machine_reset(m);
        std::copy(k.program.begin(), k.program.end(), m.memory.begin());
        m.memory[0x0038] = 0x00;
        m.cpu.sp = 0x8000;
        m.cpu.irq_mode = 1;
        int accepted = 0;
        for (int step = 1; step <= 4 && !accepted; ++step) {
            m.cpu.irq_line = 1; // the host holds the line as a level
            zcpu_run_instruction(m.cpu);
            // Reaching 0x0038 can only mean acceptance: four steps of these short programs get
            // nowhere near that address on their own.
            if (m.cpu.pc == 0x0038) accepted = step;
        }
        EXPECT_EQ(accepted, k.accepted_after_step);
        if (accepted) {
            EXPECT_EQ(stacked_word(m), k.pushed);
        }
    }
}

// The delay runs out within the EI's own step, so the flip-flops already read 1 when it returns.
// What the delay postpones is acceptance, which waits for the check after the following
// instruction.
TEST(z80_interrupts, ei_sets_flip_flops_at_the_following_check) {
    z80_test_machine m;
    z80_machine_reset(m);
    m.memory[0] = 0xFB; // EI
    zcpu_run_instruction(m.cpu);
    EXPECT_EQ(m.cpu.ei_delay, 0);
    EXPECT_EQ(m.cpu.iff1, 1);
    EXPECT_EQ(m.cpu.iff2, 1);
}

TEST(z80_interrupts, nmi_waits_out_the_ei_delay_and_is_taken_once) {
    z80_test_machine m;
    z80_machine_reset(m);
    z80_machine_load(m, 0x0000, {0xFB, 0x00, 0x00}); // EI; NOP; NOP
    m.memory[0x0066] = 0x00;
    m.cpu.sp = 0x8000;
    zcpu_raise_nmi(m.cpu);
    zcpu_run_instruction(m.cpu); // EI: the check only ends the delay
    EXPECT_EQ(m.cpu.pc, 0x0001);
    EXPECT_EQ(m.cpu.nmi_pending, 1);
    zcpu_raise_nmi(m.cpu); // a second raise before it is taken changes nothing
    uint32_t before = m.cpu.cycles;
    zcpu_run_instruction(m.cpu); // NOP, then the NMI
    EXPECT_EQ(m.cpu.cycles - before, 4u + 11u);
    EXPECT_EQ(m.cpu.pc, 0x0066);
    EXPECT_EQ(m.cpu.wz, 0x0066);
    EXPECT_EQ(stacked_word(m), 0x0002);
    // The NMI clears iff1 only. iff2 keeps the earlier enable state, which RETN later copies back.
    EXPECT_EQ(m.cpu.iff1, 0);
    EXPECT_EQ(m.cpu.iff2, 1);
    EXPECT_EQ(m.cpu.nmi_pending, 0);
    zcpu_run_instruction(m.cpu);
    EXPECT_EQ(m.cpu.pc, 0x0067) << "taken once";
    // SP is still one word below 0x8000, so the second raise did not lead to another push.
    EXPECT_EQ(m.cpu.sp, 0x7FFE);
}

TEST(z80_interrupts, nmi_takes_precedence_over_the_line) {
    z80_test_machine m;
    z80_machine_reset(m);
    m.cpu.sp = 0x8000;
    m.cpu.iff1 = m.cpu.iff2 = 1;
    m.cpu.irq_mode = 1;
    m.cpu.irq_line = 1;
    zcpu_raise_nmi(m.cpu);
    zcpu_run_instruction(m.cpu);
    EXPECT_EQ(m.cpu.pc, 0x0066);
    // The NMI has cleared iff1, so the line cannot be accepted until interrupts are enabled again.
    EXPECT_EQ(m.cpu.irq_line, 1) << "the maskable request waits";
}

// After an NMI (iff1 = 0, iff2 = 1): RETN restores iff1, RETI does not.
TEST(z80_interrupts, return_from_nmi) {
    const struct {
        const char* name;
        uint8_t second_byte;
        unsigned iff1_after;
    } cases[] = {{"RETN", 0x45, 1}, {"RETN mirror ED 7D", 0x7D, 1}, {"RETI", 0x4D, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        z80_machine_reset(m);
        z80_machine_load(m, 0x0066, {0xED, k.second_byte});
        m.cpu.sp = 0x8000;
        m.cpu.iff1 = m.cpu.iff2 = 1;
        zcpu_raise_nmi(m.cpu);
        zcpu_run_instruction(m.cpu); // NOP at 0, then the NMI
        // A fatal check, because the return instruction under test is only reached at 0x0066; a
        // failure ends the whole test, including the remaining cases.
        ASSERT_EQ(m.cpu.pc, 0x0066);
        uint32_t before = m.cpu.cycles;
        zcpu_run_instruction(m.cpu);
        EXPECT_EQ(m.cpu.cycles - before, 14u);
        EXPECT_EQ(m.cpu.pc, 0x0001);
        EXPECT_EQ(m.cpu.wz, 0x0001);
        EXPECT_EQ(m.cpu.sp, 0x8000);
        EXPECT_EQ(m.cpu.iff1, k.iff1_after);
        EXPECT_EQ(m.cpu.iff2, 1);
    }
}

TEST(z80_halt, halted_steps_cost_4_read_nothing_and_refresh) {
    z80_test_machine m;
    z80_machine_reset(m);
    z80_machine_load(m, 0x0300, {0x76, 0x3C}); // HALT; INC A
    m.cpu.pc = 0x0300;
    zcpu_run_instruction(m.cpu);
    EXPECT_EQ(m.cpu.halted, 1);
    // PC already points past the HALT while the CPU is halted, so an interrupt can push it
    // unchanged as the return address.
    EXPECT_EQ(m.cpu.pc, 0x0301);
    // Discards the accesses recorded so far, so that the empty-list check at the end covers only
    // the halted steps.
    z80_machine_clear(m);
    uint32_t cycles = m.cpu.cycles;
    uint8_t r = m.cpu.r;
    run_steps(m, 3);
    EXPECT_EQ(m.cpu.cycles - cycles, 12u);
    EXPECT_EQ(m.cpu.r, r + 3);
    EXPECT_EQ(m.cpu.pc, 0x0301);
    // A is 0xFF after reset; a single INC A would have wrapped it to 0x00.
    EXPECT_EQ(m.cpu.a, 0xFF) << "the INC A after the HALT did not run";
    EXPECT_TRUE(m.touched_list.empty()) << "a halted step reads nothing";
}

TEST(z80_halt, interrupt_leaves_halt_and_pushes_the_next_address) {
    const struct {
        const char* name;
        bool nmi;
        uint16_t handler;
        uint32_t acceptance;
    } cases[] = {{"mode 1", false, 0x0038, 13}, {"NMI", true, 0x0066, 11}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        z80_machine_reset(m);
        z80_machine_load(m, 0x0300, {0x76});
        m.cpu.pc = 0x0300;
        m.cpu.sp = 0x8000;
        m.cpu.iff1 = m.cpu.iff2 = 1;
        m.cpu.irq_mode = 1;
        zcpu_run_instruction(m.cpu); // HALT
        // Two idle steps come first, so the request arrives when the CPU has been halted for a
        // while and not right at the HALT.
        run_steps(m, 2);
        if (k.nmi)
            zcpu_raise_nmi(m.cpu);
        else
            m.cpu.irq_line = 1;
        std::vector<uint32_t> cost = run_steps(m, 1);
        // The waking step still pays for one idle period before the acceptance: 4 + 13 = 17 in
        // mode 1 and 4 + 11 = 15 for the NMI.
        EXPECT_EQ(cost[0], 4u + k.acceptance);
        EXPECT_EQ(m.cpu.halted, 0);
        EXPECT_EQ(m.cpu.pc, k.handler);
        EXPECT_EQ(stacked_word(m), 0x0301);
    }
}

TEST(z80_halt, halt_behind_a_prefix_also_halts) {
    z80_test_machine m;
    z80_machine_reset(m);
    z80_machine_load(m, 0x0000, {0xDD, 0x76});
    std::vector<uint32_t> cost = run_steps(m, 2);
    // The prefix and the HALT run as one step of 4 + 4 T-states; the second step is an ordinary
    // halted one.
    EXPECT_EQ(cost[0], 8u);
    EXPECT_EQ(cost[1], 4u);
    EXPECT_EQ(m.cpu.halted, 1);
    EXPECT_EQ(m.cpu.pc, 0x0002);
    // Two opcode fetches, 0xDD and 0x76, plus one refresh from the halted step.
    EXPECT_EQ(m.cpu.r, 3);
}

} // namespace
