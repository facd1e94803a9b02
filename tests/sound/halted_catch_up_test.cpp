// A halt that nothing can end is taken in one go by the catch-up; the end
// state must be the one that stepping instruction by instruction reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "sound/chip_timers.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "tests/sound/sound_fixture.h"

namespace {

bool same_cpu(const zcpu_state& x, const zcpu_state& y) {
    return x.cycles == y.cycles && x.pc == y.pc && x.sp == y.sp && x.r == y.r && x.a == y.a &&
           x.halted == y.halted && x.iff1 == y.iff1 && x.iff2 == y.iff2 && x.ei_delay == y.ei_delay &&
           x.irq_line == y.irq_line && x.nmi_pending == y.nmi_pending;
}

TEST(halted_catch_up, halted_steps_at_once_match_single_steps) {
    sound_fixture_roms roms;
    place(roms.system, 0x0000, {0x76}); // halt
    sound_start(roms);
    zcpu_run_instruction(sound_cpu);
    ASSERT_EQ(sound_cpu.halted, 1);
    sound_cpu.r = 0xF0;             // bit 7 stays, the low seven bits wrap
    sound_cpu.cycles = 0xFFFFFF00u; // the counter wraps too
    ASSERT_TRUE(zcpu_halt_holds(sound_cpu));
    zcpu_state stepped = sound_cpu;
    zcpu_state at_once = sound_cpu;
    for (int k = 0; k < 1000; ++k) zcpu_run_instruction(stepped);
    zcpu_run_halted_steps(at_once, 1000);
    EXPECT_TRUE(same_cpu(stepped, at_once));
    EXPECT_EQ(at_once.r, uint8_t(0x80 | ((0x70 + 1000) & 0x7F)));
    EXPECT_EQ(at_once.cycles, uint32_t(0xFFFFFF00u + 4000u));
}

TEST(halted_catch_up, halt_holds_only_while_nothing_can_end_it) {
    zcpu_state cpu{};
    cpu.halted = 1;
    EXPECT_TRUE(zcpu_halt_holds(cpu));
    cpu.irq_line = 1;
    EXPECT_TRUE(zcpu_halt_holds(cpu)) << "interrupts disabled";
    cpu.iff1 = 1;
    EXPECT_FALSE(zcpu_halt_holds(cpu)) << "the interrupt is taken";
    cpu.irq_line = 0;
    EXPECT_TRUE(zcpu_halt_holds(cpu));
    cpu.ei_delay = 1;
    EXPECT_FALSE(zcpu_halt_holds(cpu)) << "EI completes on the next step";
    cpu.ei_delay = 0;
    cpu.nmi_pending = 1;
    EXPECT_FALSE(zcpu_halt_holds(cpu));
    cpu.nmi_pending = 0;
    cpu.halted = 0;
    EXPECT_FALSE(zcpu_halt_holds(cpu));
}

// Timers A and B wake a halted Z80; its handler resets the flags and at
// random stops both timers; sometimes the Z80 halts with interrupts off until
// a command's NMI restarts them.
sound_fixture_roms timer_program() {
    sound_fixture_roms roms;
    place(roms.system, 0x0000, {0xC3, 0x00, 0x01}); // jp 0x0100
    place(roms.system, 0x0100,
          {0x31, 0x00, 0x00, 0xED, 0x56, 0xD3, 0x08,       // ld sp,0; im 1; out (8),a
           0x3E, 0x24, 0xD3, 0x04, 0x3E, 0xF0, 0xD3, 0x05, // timer A: 0x24 = 0xF0
           0x3E, 0x25, 0xD3, 0x04, 0x3E, 0x01, 0xD3, 0x05, // 0x25 = 0x01: 63 samples
           0x3E, 0x26, 0xD3, 0x04, 0x3E, 0xF0, 0xD3, 0x05, // timer B: 16 counts
           0x3E, 0x27, 0xD3, 0x04, 0x3E, 0x3F, 0xD3, 0x05, // start, enable and reset both
           0x3E, 0x00, 0xD3, 0x04, 0x3E, 0x40, 0xD3, 0x05, // an SSG tone on channel A
           0x3E, 0x07, 0xD3, 0x04, 0x3E, 0x3E, 0xD3, 0x05, 0x3E, 0x08, 0xD3, 0x04, 0x3E, 0x0F, 0xD3, 0x05,
           // main (0x013F): ei; halt; ld a,r; and 7; jr nz,main; di; halt; jr main
           0xFB, 0x76, 0xED, 0x5F, 0xE6, 0x07, 0x20, 0xF8, 0xF3, 0x76, 0x18, 0xF4});
    // irq: reset the flags and keep (r & 3) of the start bits; count the entries
    place(roms.system, 0x0038,
          {0xF5, 0xE5, 0x3E, 0x27, 0xD3, 0x04, 0xED, 0x5F, 0xE6, 0x03, 0xF6, 0x3C, 0xD3, 0x05, // flags
           0x21, 0x00, 0xF8, 0x34, 0xE1, 0xF1, 0xFB, 0xED, 0x4D}); // inc (0xF800); ei; reti
    // nmi: answer, restart both timers, count the entries
    place(roms.system, 0x0066,
          {0xF5, 0xDB, 0x00, 0xD3, 0x0C, 0x3E, 0x27, 0xD3, 0x04, 0x3E, 0x3F, 0xD3, 0x05, // restart
           0x3A, 0x01, 0xF8, 0x3C, 0x32, 0x01, 0xF8, 0xF1, 0xED, 0x45});                 // retn
    return roms;
}

// The catch-up as one instruction at a time with the timers after each.
void step_to(int64_t target) {
    while (z80_time < target) {
        sound_cpu.irq_line = (ym_shadow[ym_shadow_status] & 3) ? 1 : 0;
        const uint16_t pc_before = sound_cpu.pc;
        const uint32_t cycles_before = sound_cpu.cycles;
        zcpu_run_instruction(sound_cpu);
        if (sound_cpu.pc == 0x0038 && pc_before != 0x0038) ++z80_irq_entries;
        if (sound_cpu.pc == 0x0066 && pc_before != 0x0066) ++z80_nmi_entries;
        z80_time += uint32_t(sound_cpu.cycles - cycles_before);
        update_ym_timers();
    }
}

struct run_record {
    std::vector<int64_t> numbers;
    std::vector<zcpu_state> cpus;
    std::vector<stereo_frame> sound;
};

run_record run(bool single_steps) {
    const sound_fixture_roms roms = timer_program();
    sound_start(roms);
    run_record r;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<stereo_frame> pulled(4096);
    for (int64_t frame = 1; frame <= 120; ++frame) {
        while (cpu_state.cycle_count < frame * frame_cycles) {
            cpu_state.cycle_count =
                std::min(frame * frame_cycles, cpu_state.cycle_count + 1 + (next() >> 16));
            if (single_steps) step_to(cpu_state.cycle_count / 3);
            const uint32_t what = next() >> 28;
            if (what < 3)
                sound_command_write(uint8_t(next() >> 24));
            else if (what < 5)
                sound_reply_read();
            else
                audio_catch_up();
        }
        if (single_steps) step_to(cpu_state.cycle_count / 3);
        const uint64_t n = audio_pull(pulled.data(), pulled.size());
        r.sound.insert(r.sound.end(), pulled.begin(), pulled.begin() + int64_t(n));
        r.cpus.push_back(sound_cpu);
        r.numbers.insert(r.numbers.end(),
                         {z80_time, z80_irq_entries, z80_nmi_entries, timer_a_deadline, timer_b_deadline,
                          ym_shadow[ym_shadow_status], z80_ram[0], z80_ram[1], sound_reply});
    }
    return r;
}

TEST(halted_catch_up, timer_wakes_and_commands_match_single_steps) {
    const run_record stepped = run(true);
    const run_record fast = run(false);
    EXPECT_GT(z80_irq_entries, 100) << "the timers woke the halted Z80";
    EXPECT_GT(z80_nmi_entries, 20) << "commands woke it from halts with interrupts off";
    EXPECT_EQ(stepped.numbers, fast.numbers);
    ASSERT_EQ(stepped.cpus.size(), fast.cpus.size());
    for (size_t i = 0; i < stepped.cpus.size(); ++i)
        EXPECT_TRUE(same_cpu(stepped.cpus[i], fast.cpus[i])) << "after frame " << i + 1;
    ASSERT_EQ(stepped.sound.size(), fast.sound.size());
    EXPECT_TRUE(std::any_of(fast.sound.begin(), fast.sound.end(), [](stereo_frame f) { return f.left != 0; }))
        << "the tone plays";
    for (size_t i = 0; i < stepped.sound.size(); ++i) {
        ASSERT_EQ(stepped.sound[i].left, fast.sound[i].left) << "frame " << i;
        ASSERT_EQ(stepped.sound[i].right, fast.sound[i].right) << "frame " << i;
    }
}

} // namespace
