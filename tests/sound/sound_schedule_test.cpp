// Catch-up of the Z80 with the 68000 clock, the rendering into the ring, the
// pull, the resets and the switch of sound program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "sound/chip_timers.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "tests/sound/sound_fixture.h"

namespace {

// The catch-up stops only between instructions. One that starts a cycle before the target can end
// at most 35 cycles after it, hence the strict comparisons with 36.
constexpr int64_t longest_instruction = 23 + 13; // DD CB forms, plus an accepted interrupt

// A program that keeps the Z80 busy with instructions of mixed lengths:
// ld a,(ix+1) 19; inc (hl) 11; djnz 13/8; jr 12.
sound_fixture_roms busy_program() {
    sound_fixture_roms roms;
    // One pass of the inner loop takes 19 + 11 + 13 = 43 cycles and adds 1 to the byte at 0xF800.
    // Tests use that byte as proof that the program ran, and the uneven lengths make the Z80
    // overrun most targets.
    place(roms.system, 0x0000,
          {0x21, 0x00, 0xF8, // ld hl,0xF800
           0xDD, 0x7E, 0x01, // loop: ld a,(ix+1)
           0x34,             // inc (hl)
           0x10, 0xFA,       // djnz loop
           0x18, 0xF8});     // jr loop
    return roms;
}

// The target is rounded down: clocks 1 and 2 give 0, clock 3 gives 1. The clocks ascend without a
// new start, so a call may find the Z80 already past its target from the instruction before; the
// upper bound therefore uses the larger of target and earlier time.
TEST(sound_schedule, catch_up_runs_the_z80_to_a_third_of_the_cpu_clock) {
    const sound_fixture_roms roms = busy_program();
    sound_start(roms);
    for (int64_t cycle : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{1000}, int64_t{1001}, int64_t{1002},
                          int64_t{77777}, frame_cycles, 10 * frame_cycles + 5}) {
        SCOPED_TRACE(cycle);
        const uint32_t cycles_before = sound_cpu.cycles;
        const int64_t time_before = z80_time;
        cpu_state.cycle_count = cycle;
        audio_catch_up();
        const int64_t target = cycle / 3;
        EXPECT_GE(z80_time, target);
        EXPECT_LT(z80_time, std::max(target, time_before) + longest_instruction);
        // The Z80's own counter has 32 bits, so the difference is taken in uint32_t, which stays
        // right across a wrap.
        EXPECT_EQ(z80_time - time_before, int64_t(uint32_t(sound_cpu.cycles - cycles_before)));
    }
    // Behind the Z80 already: nothing runs.
    const int64_t time_before = z80_time;
    // This makes the target one cycle less than the Z80's time.
    cpu_state.cycle_count = 3 * time_before - 3;
    audio_catch_up();
    EXPECT_EQ(z80_time, time_before);
}

TEST(sound_schedule, latch_access_and_program_switch_catch_the_z80_up_first) {
    // The system program answers 0x99 after about 2,600 cycles.
    sound_fixture_roms roms;
    place(roms.system, 0x0000,
          {0x06, 0xC8,             // ld b,200
           0x10, 0xFE,             // djnz $
           0x3E, 0x99, 0xD3, 0x0C, // ld a,0x99; out (0x0C),a
           0x76, 0x18, 0xFD});     // halt; jr halt
    // Each operation must make the reply visible by itself, since nothing else here calls the
    // catch-up. The OUT finishes at cycle 7 + 199 * 13 + 8 + 7 + 11 = 2,620, well before the 5,000
    // that the clock stands for.
    const struct {
        const char* name;
        uint8_t (*operation)();
    } cases[] = {
        {"command write", [] { return sound_command_write(0x01), sound_reply; }},
        {"reply read", [] { return sound_reply_read(); }},
        {"switch to the cartridge program", [] { return select_sound_rom(0), sound_reply; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh start for each case puts the Z80 back at cycle 0 and selects the system program
        // again, which the last case switches away from.
        sound_start(roms);
        cpu_state.cycle_count = 3 * 5000;
        EXPECT_EQ(k.operation(), 0x99);
        EXPECT_GE(z80_time, 5000);
    }
}

// audio_pull has to catch up and render on its own, as only the clock is moved before it. A video
// frame is 67,584 Z80 cycles and a chip frame 72, which gives 938 whole frames and 48 cycles left
// over.
TEST(sound_schedule, first_frame_yields_938_frames_and_empties_the_ring) {
    sound_fixture_roms roms;
    sound_start(roms);
    cpu_state.cycle_count = frame_cycles;
    std::vector<stereo_frame> out(4096);
    const uint64_t n = audio_pull(out.data(), 4096);
    EXPECT_GE(z80_time, 67584);
    EXPECT_EQ(n, 938u);
    EXPECT_EQ(audio_ring_fill, 0u);
    EXPECT_EQ(audio_ring_read, 938u);
    EXPECT_EQ(audio_frames_rendered, 938);
}

TEST(sound_schedule, frames_per_video_frame_are_938_or_939_and_2816_per_three) {
    const sound_fixture_roms roms = busy_program();
    sound_start(roms);
    std::vector<stereo_frame> out(4096);
    uint64_t total = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        cpu_state.cycle_count = frame * frame_cycles;
        audio_catch_up();
        const uint64_t n = audio_pull(out.data(), 4096);
        EXPECT_TRUE(n == 938 || n == 939) << frame << ": " << n;
        total += n;
        // Three video frames are 202,752 Z80 cycles, exactly 2,816 times 72, so the fractions must
        // cancel here. Dropping the remainder at each pull would give only 2,814.
        if (frame % 3 == 0) {
            EXPECT_EQ(total, 2816u * (frame / 3)) << frame;
        }
    }
}

// The registers are written at cycle 0 on both chips, before any frame is rendered, so frame i of
// the reference is frame i of the sound side. The ring holds 16,384 frames, so rendering 20,000
// loses the first 3,616, and the pull of 4,096 leaves 12,288.
TEST(sound_schedule, ring_keeps_the_newest_frames_and_a_pull_takes_at_most_the_maximum) {
    sound_fixture_roms roms;
    sound_start(roms);
    reference_chip reference;
    // Noise over a tone, so that a frame is not mistaken for one some frames away.
    for (auto [reg, value] :
         {std::pair<uint8_t, uint8_t>{0x00, 0x37}, {0x06, 0x03}, {0x07, 0x36}, {0x08, 0x0F}}) {
        chip_write(0, reg, value);
        reference.write(0, reg, value);
    }
    const std::vector<stereo_frame> expected = reference.render(20000);
    cpu_state.cycle_count = 20000 * 72 * 3;
    std::vector<stereo_frame> out(4096);
    EXPECT_EQ(audio_pull(out.data(), 4096), 4096u);
    EXPECT_EQ(audio_ring_fill, 12288u);
    // 20,000 rendered; the oldest 3,616 were overwritten.
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i].left, expected[3616 + i].left) << i;
        ASSERT_EQ(out[i].right, expected[3616 + i].right) << i;
    }
    // The rest comes out in order across the ring's wrap.
    std::vector<stereo_frame> rest(12288);
    // The maximum passed is larger than the vector, which works because the clock has not moved
    // and just 12,288 frames are left. They are frames 7,712 to 19,999 of the reference.
    EXPECT_EQ(audio_pull(rest.data(), 20000), 12288u);
    EXPECT_EQ(audio_ring_fill, 0u);
    for (size_t i = 0; i < rest.size(); ++i) ASSERT_EQ(rest[i].left, expected[3616 + 4096 + i].left) << i;
}

TEST(sound_schedule, pull_copies_across_the_wrap_of_the_ring) {
    sound_fixture_roms roms;
    sound_start(roms);
    // The five frames occupy slots 16,382, 16,383, 0, 1 and 2. A pull of four ends after slot 1,
    // so the read position becomes 2 with one frame left. The clock stays at 0, so the pull
    // renders nothing of its own into the ring.
    audio_ring_read = audio_ring_frames - 2;
    audio_ring_fill = 5;
    for (uint64_t i = 0; i < 5; ++i)
        audio_ring[(audio_ring_read + i) % audio_ring_frames] = {int16_t(100 + i), int16_t(-100 - int(i))};
    std::vector<stereo_frame> out(8, stereo_frame{7, 7});
    EXPECT_EQ(audio_pull(out.data(), 4), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].left, 100 + i);
        EXPECT_EQ(out[i].right, -100 - i);
    }
    EXPECT_EQ(out[4].left, 7) << "nothing past the count";
    EXPECT_EQ(audio_ring_read, 2u);
    EXPECT_EQ(audio_ring_fill, 1u);
}

// The two ways the sound side is reset in the middle of a run.
const struct {
    const char* name;
    // The program switch asks for the other program each time, because selecting the current one
    // does nothing and would test no reset.
    void (*reset)();
} mid_run_resets[] = {
    {"reset", [] { audio_reset(); }},
    {"program switch", [] { select_sound_rom(1 - sound_rom_is_system); }},
};

// The reset has to render up to the present with the old chip state before clearing it, or the
// sound of the last stretch would be lost. 1,000,000 cycles make 13,888 frames with 64 cycles
// over; 1,440,000 make 20,000, of which the ring keeps 16,384 and the comparison skips 3,616.
TEST(sound_schedule, reset_renders_the_frames_owed_before_it) {
    // Frames owed at the reset: fewer than the ring holds, and more (the
    // ring keeps the newest 16,384 as ever).
    const struct {
        int64_t z80_cycles;
        int64_t owed;
        uint64_t kept;
    } spans[] = {{1000000, 13888, 13888}, {20000 * 72, 20000, audio_ring_frames}};
    for (const auto& reset : mid_run_resets) {
        for (const auto& span : spans) {
            SCOPED_TRACE(std::string(reset.name) + " after " + std::to_string(span.z80_cycles));
            sound_fixture_roms roms; // zeros: the Z80 runs NOPs, four cycles each
            sound_start(roms);
            reference_chip before;
            for (auto [reg, value] :
                 {std::pair<uint8_t, uint8_t>{0x00, 0x37}, {0x06, 0x03}, {0x07, 0x36}, {0x08, 0x0F}}) {
                chip_write(0, reg, value);
                before.write(0, reg, value);
            }
            const std::vector<stereo_frame> expected = before.render(uint64_t(span.owed));
            cpu_state.cycle_count = 3 * span.z80_cycles;
            reset.reset();
            // An exact match is possible because both spans are multiples of four, the length of a
            // NOP.
            EXPECT_EQ(z80_time, span.z80_cycles);
            EXPECT_EQ(audio_frames_rendered, span.owed);
            std::vector<stereo_frame> out(audio_ring_frames);
            ASSERT_EQ(audio_pull(out.data(), audio_ring_frames), span.kept);
            // The chip's own sound up to the reset, the newest frames last.
            const size_t skipped = size_t(span.owed) - span.kept;
            for (size_t i = 0; i < span.kept; ++i) {
                ASSERT_EQ(out[i].left, expected[skipped + i].left) << i;
                ASSERT_EQ(out[i].right, expected[skipped + i].right) << i;
            }
            // After it the chip starts anew, and counting goes on from the reset.
            reference_chip after;
            const std::vector<stereo_frame> fresh = after.render(100);
            // The 64 cycles left over in the first span must not add a frame: 64 + 7,200 is still
            // 100 whole frames. The pull above emptied the ring, so the next one returns only what
            // followed the reset.
            run_z80_until(span.z80_cycles + 100 * 72);
            ASSERT_EQ(audio_pull(out.data(), audio_ring_frames), 100u);
            for (size_t i = 0; i < 100; ++i) {
                ASSERT_EQ(out[i].left, fresh[i].left) << i;
                ASSERT_EQ(out[i].right, fresh[i].right) << i;
            }
        }
    }
}

TEST(sound_schedule, resets_in_the_middle_of_frames_keep_one_frame_per_72_z80_cycles) {
    // Resets at odd cycles inside two video frames of every three, the Z80's
    // last instruction running past each by a few cycles: the pulls still add
    // up to 938 2/3 frames per video frame.
    for (const auto& reset : mid_run_resets) {
        SCOPED_TRACE(reset.name);
        sound_fixture_roms roms = busy_program();
        // With the same program in both ROMs the switch keeps the Z80 equally busy, so both kinds
        // of reset face the same overruns.
        roms.cart = roms.system;
        sound_start(roms);
        std::vector<stereo_frame> out(4096);
        uint64_t total = 0;
        for (int64_t frame = 1; frame <= 60; ++frame) {
            if (frame % 3 != 0) {
                // The reset moves later within its frame as the run goes on: clock 4,001 (Z80
                // cycle 1,333) in frame 1, and 178,059 into frame 59, still short of the 202,752
                // of a frame.
                cpu_state.cycle_count = (frame - 1) * frame_cycles + 1000 + 3001 * frame;
                reset.reset();
            }
            cpu_state.cycle_count = frame * frame_cycles;
            audio_catch_up();
            const uint64_t n = audio_pull(out.data(), 4096);
            EXPECT_TRUE(n == 938 || n == 939) << frame << ": " << n;
            total += n;
        }
        // 60 video frames make exactly 56,320 chip frames. Restarting the 72-cycle count at each
        // of the 40 resets, or counting the overrun cycles twice, would let the total drift.
        EXPECT_EQ(total, 60u * 67584 / 72);
        EXPECT_EQ(audio_frames_rendered, 60 * 67584 / 72);
    }
}

TEST(sound_schedule, ring_survives_a_reset) {
    sound_fixture_roms roms;
    sound_start(roms);
    run_z80_until(72 * 100);
    // Rendering before the reset leaves it no frames to add, so the 100 found afterwards are the
    // ones that were already there.
    audio_render_until_now();
    ASSERT_EQ(audio_ring_fill, 100u);
    audio_reset();
    EXPECT_EQ(audio_ring_fill, 100u);
    EXPECT_EQ(audio_ring_read, 0u);
}

// Each piece of state is first moved away from its reset value, so the checks cannot pass on
// leftovers from the start. The write of 0x05 to register 0x27 sets timer A running, which is why
// its deadline is checked too.
TEST(sound_schedule, reset_restarts_the_z80_and_clears_the_bus_and_the_chip_shadow) {
    const sound_fixture_roms roms = busy_program();
    sound_start(roms);
    run_z80_until(5000);
    sound_command_write(0x12);
    sound_port_write(sound_cpu, 0x0C, 0x34);
    sound_port_write(sound_cpu, 0x08, 0);
    z80_bank_offsets[2] = 0x12000;
    chip_write(0, 0x27, 0x05);
    cpu_state.cycle_count = 30000;
    audio_reset();
    EXPECT_EQ(sound_cpu.pc, 0);
    // The Z80's own counter starts again at 0, whereas z80_time further down reads 10,000, a third
    // of the clock: absolute time goes on through a reset.
    EXPECT_EQ(sound_cpu.cycles, 0u);
    EXPECT_EQ(sound_cpu.mem_read, sound_mem_read);
    EXPECT_EQ(sound_cpu.port_write, sound_port_write);
    EXPECT_EQ(sound_cpu.context, nullptr);
    EXPECT_EQ(z80_ram[0], 0) << "the program had counted there";
    for (int w = 0; w < z80_bank_windows; ++w) EXPECT_EQ(z80_bank_offsets[w], z80_bank_reset_offsets[w]);
    EXPECT_EQ(nmi_enabled, 0);
    EXPECT_EQ(command_pending, 0);
    EXPECT_EQ(nmi_line, 0);
    EXPECT_EQ(sound_command, 0x12) << "latches stay";
    EXPECT_EQ(sound_reply, 0x34);
    EXPECT_EQ(ym_shadow[ym_shadow_control], 0);
    EXPECT_EQ(ym_shadow[ym_shadow_part_a + 0x27], 0);
    EXPECT_EQ(timer_a_deadline, ym_timer_stopped);
    EXPECT_EQ(z80_time, 10000);
}

TEST(sound_schedule, selecting_the_program_already_selected_does_nothing) {
    const sound_fixture_roms roms = busy_program();
    sound_start(roms, 1, true);
    run_z80_until(1000);
    const int64_t time_before = z80_time;
    const uint16_t pc_before = sound_cpu.pc;
    // The clock is put far ahead so that a catch-up would show in z80_time, and tracing is on so
    // that a switch that reported itself would show in the captured text.
    cpu_state.cycle_count = 5 * frame_cycles;
    testing::internal::CaptureStderr();
    select_sound_rom(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(z80_time, time_before) << "no catch-up";
    EXPECT_EQ(sound_cpu.pc, pc_before) << "no reset";
    EXPECT_NE(z80_ram[0], 0);
}

TEST(sound_schedule, switching_the_program_catches_up_resets_and_keeps_the_latches) {
    sound_fixture_roms roms = busy_program();
    roms.cart = pattern_rom(0x20000);
    sound_start(roms);
    run_z80_until(1000);
    sound_command_write(0x5A);
    sound_port_write(sound_cpu, 0x0C, 0xC3);
    chip_write(0, 0x27, 0x01);
    const uint32_t counted_before = z80_ram[0];
    // The extra cycle leaves a remainder in the division by three, so the present is 4,000 rounded
    // down, and 4,000 / 72 gives 55 frames.
    cpu_state.cycle_count = 3 * 4000 + 1;
    select_sound_rom(0);
    EXPECT_EQ(sound_rom_is_system, 0);
    EXPECT_EQ(z80_time, 4000) << "reset to the present after the catch-up";
    EXPECT_EQ(audio_frames_rendered, 4000 / 72);
    EXPECT_EQ(sound_cpu.pc, 0);
    EXPECT_EQ(sound_command, 0x5A);
    EXPECT_EQ(sound_reply, 0xC3);
    EXPECT_EQ(command_pending, 0);
    EXPECT_EQ(timer_a_deadline, ym_timer_stopped);
    EXPECT_EQ(sound_mem_read(nullptr, 0x1234), roms.cart[0x1234]);
    EXPECT_GT(counted_before, 0u);
    // The Z80 already stands at the present after the reset, so this read has nothing to catch up
    // and finds the old reply.
    EXPECT_EQ(sound_reply_read(), 0xC3);
}

TEST(sound_schedule, z80_cycle_counter_wrap_does_not_disturb_the_time) {
    const sound_fixture_roms roms = busy_program();
    sound_start(roms);
    // Set after the start, since a reset zeroes the counter. It wraps after 256 cycles, so at
    // 100,000 it would read 99,744, and a time derived from its plain value would jump back.
    sound_cpu.cycles = 0xFFFFFF00u;
    run_z80_until(100000);
    EXPECT_EQ(sound_cpu.cycles, uint32_t(0xFFFFFF00u + uint32_t(z80_time))) << "the counter wrapped";
    EXPECT_GE(z80_time, 100000);
    EXPECT_LT(z80_time, 100000 + longest_instruction);
}

// Registers 0x24 and 0x25 load timer A with 1,023, one step short of overflow. The handler at
// 0x0038 returns without clearing the flag, so the interrupt is taken again after each RETI and
// the count passes 10 well within 2,000 cycles.
TEST(sound_schedule, interrupt_and_nmi_entries_are_counted_once_each) {
    sound_fixture_roms roms;
    place(roms.system, 0x0000,
          {0x31, 0x00, 0x00, 0xED, 0x56, 0xD3, 0x08, 0xFB, // ld sp,0; im 1; out (8),a; ei
           0x76, 0x18, 0xFD});                             // halt; jr halt
    place(roms.system, 0x0038, {0xFB, 0xED, 0x4D});        // ei; reti
    place(roms.system, 0x0066, {0xDB, 0x00, 0xED, 0x45});  // in a,(0); retn
    sound_start(roms);
    chip_write(0, 0x24, 0xFF);
    chip_write(0, 0x25, 0x03);
    chip_write(0, 0x27, 0x05); // flag A every 72 cycles, never reset: the line stays up
    run_z80_until(2000);
    EXPECT_GT(z80_irq_entries, 10);
    EXPECT_EQ(z80_nmi_entries, 0);
    // The NMI handler reads port 0, which lowers the line. The single command is therefore counted
    // once, even with interrupts coming in all the time.
    sound_command_write(0x01);
    run_z80_until(2100);
    EXPECT_EQ(z80_nmi_entries, 1);
}

} // namespace
