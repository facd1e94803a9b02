// The sound trace lines on standard error with VT_AUDIO_TRACE set, and their
// absence without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Runs through a set of operations that each may print a trace line.
std::string traced_run(bool trace) {
    sound_fixture_roms roms;
    sound_start(roms, 1, trace);
    // Capturing starts after sound_start, so only the operations below can add to the text.
    testing::internal::CaptureStderr();
    std::vector<stereo_frame> out(4096);
    // Seven cycles into frame 3, which is the frame number the lines show. As 3 is not a multiple
    // of 60, the pull below adds no periodic line.
    cpu_state.cycle_count = 3 * frame_cycles + 7;
    sound_command_write(0x3C);
    chip_write(0, 0x27, 0x15);
    select_sound_rom(0);
    audio_pull(out.data(), 4096);
    return testing::internal::GetCapturedStderr();
}

// The next test gets three lines from the same calls, so the empty text here comes from the flag
// and not from idle operations.
TEST(audio_trace, nothing_is_printed_without_the_variable) { EXPECT_EQ(traced_run(false), ""); }

TEST(audio_trace, command_select_timer_and_periodic_lines) {
    const std::string text = traced_run(true);
    // The lines come in the order of the calls. The timer line shows 15 as the value being
    // written, while ctrl and status are still 00 from the start.
    EXPECT_EQ(text, "[audio] cmd 3C frame 3 bios=1\n"
                    "[ym] f=3 timer ctrl 15 ctrl=00 status=00\n"
                    "[audio] select cart frame 3\n");
}

TEST(audio_trace, timer_line_shows_control_and_status_before_the_write) {
    sound_fixture_roms roms;
    sound_start(roms, 1, true);
    chip_write(0, 0x24, 0xFF);
    chip_write(0, 0x25, 0x03);
    chip_write(0, 0x27, 0x05);
    // Timer A has a period of 72 cycles here, (1024 - 1023) * 72, so it overflows before cycle 200
    // and sets status bit 0.
    run_z80_until(200);
    cpu_state.cycle_count = 61 * frame_cycles; // the clock alone; no catch-up
    testing::internal::CaptureStderr();
    // 0x15 also resets flag A, yet the line must still show the old control 05 and status 01.
    chip_write(0, 0x27, 0x15);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ym] f=61 timer ctrl 15 ctrl=05 status=01\n");
}

TEST(audio_trace, only_the_first_400_commands_are_printed) {
    sound_fixture_roms roms;
    sound_start(roms, 1, true);
    testing::internal::CaptureStderr();
    for (int k = 0; k < 450; ++k) sound_command_write(uint8_t(k));
    const auto lines = lines_starting(testing::internal::GetCapturedStderr(), "[audio] cmd ");
    ASSERT_EQ(lines.size(), 400u);
    EXPECT_EQ(lines.front(), "[audio] cmd 00 frame 0 bios=1");
    // The 400th command has k = 399, which as a byte is 399 - 256 = 143, or 0x8F.
    EXPECT_EQ(lines.back(), "[audio] cmd 8F frame 0 bios=1");
    // The counter goes on past the limit; only the printing stops at 400.
    EXPECT_EQ(audio_commands_traced, 450);
}

TEST(audio_trace, periodic_line_once_for_every_sixtieth_frame) {
    sound_fixture_roms roms;
    sound_start(roms, 1, true);
    std::vector<stereo_frame> out(4096);
    testing::internal::CaptureStderr();
    // Two pulls in most frames, from frame 0 to frame 130.
    for (int64_t frame = 0; frame <= 130; ++frame) {
        cpu_state.cycle_count = frame * frame_cycles + 1000;
        audio_pull(out.data(), 4096);
        cpu_state.cycle_count = frame * frame_cycles + 150000;
        audio_pull(out.data(), 4096);
    }
    const auto lines = lines_starting(testing::internal::GetCapturedStderr(), "[audio] f=");
    // 262 pulls give three lines, for frames 0, 60 and 120, so a second pull in the same frame
    // prints nothing more.
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 matches only at the start of the line, and the space after the number
    // keeps a longer frame number from matching.
    EXPECT_EQ(lines[0].rfind("[audio] f=0 ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("[audio] f=60 ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("[audio] f=120 ", 0), 0u);
    // Holds the last frame that printed a line, not frame 130 of the last pull.
    EXPECT_EQ(audio_trace_frame, 120);
}

TEST(audio_trace, periodic_line_shows_the_sound_state) {
    sound_fixture_roms roms;
    place(roms.system, 0x0000,
          {0x31, 0x00, 0x00, 0xED, 0x56, 0xFB,      // ld sp,0; im 1; ei
           0x76, 0x18, 0xFD});                      // halt; jr halt
    // The handler leaves the timer flag set, so the interrupt line stays high and the Z80 is
    // interrupted again and again. That is where the large irq count comes from.
    place(roms.system, 0x0038, {0xFB, 0xED, 0x4D}); // ei; reti
    sound_start(roms, 1, true);
    sound_command_write(0x81);
    sound_port_write(sound_cpu, 0x0C, 0x7E);
    z80_bank_offsets[0] = 0x01800;
    // Counts as the one key write in key=1, and with the three timer writes below it makes w=4.
    chip_write(0, 0x28, 0x00);
    chip_write(0, 0x24, 0xFF);
    chip_write(0, 0x25, 0x03);
    chip_write(0, 0x27, 0x05); // flag A every 72 cycles, never reset
    std::vector<stereo_frame> out(4096);
    cpu_state.cycle_count = 60 * frame_cycles + 300;
    // Runs the Z80 up to the clock first, so the values saved below are those the pull will print;
    // the clock does not move in between.
    audio_catch_up();
    const int64_t irq_entries = z80_irq_entries;
    // One output frame takes 72 Z80 cycles, so this is the number of frames due by now, printed as
    // n.
    const int64_t rendered = z80_time / 72;
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio_pull(out.data(), 1000), 1000u);
    char expected[400];
    std::snprintf(expected, sizeof expected,
                  "[audio] f=60 pc=%04X bios=1 banks=01800/0E000/0C000/08000 cmd=81 rpy=7E ring=%lld n=%lld "
                  "ym=01 ctrl=05 ip=%d w=4 key=1 irq=%lld nmi=0\n",
                  sound_cpu.pc, static_cast<long long>(16384), static_cast<long long>(rendered),
                  int(sound_cpu.irq_line), static_cast<long long>(irq_entries));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    // Shows that the timer really interrupted the Z80, so the irq field was not compared at zero.
    EXPECT_GT(irq_entries, 1000);
}

} // namespace
