// The scheduler against small 68000 programs run by the interpreter: video
// timer interrupts on exact deadlines, the watchdog reset and its kick.
#include <gtest/gtest.h>

#include <vector>

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/scheduler.h"
#include "machine/io_ports.h"
#include "machine/memory_map.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "sound/sound_side.h"

namespace {

std::vector<uint8_t> program_image(0x100000);
std::vector<uint8_t> system_rom(0x20000);
std::vector<uint8_t> blank_tiles(0x20000);
std::vector<uint8_t> zoom(0x10000);
std::vector<uint8_t> sound_rom(0x20000); // zeros: the Z80 runs NOPs

void put16(uint32_t offset, uint16_t value) {
    system_rom[offset] = static_cast<uint8_t>(value >> 8);
    system_rom[offset + 1] = static_cast<uint8_t>(value);
}

void put_words(uint32_t offset, const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) put16(offset + 2 * static_cast<uint32_t>(i), words[i]);
}

// Vectors: stack in work RAM, reset at 0xC00400, autovectors 1-3 at 0xC00500.
void boot(const std::vector<uint16_t>& reset_code, const std::vector<uint16_t>& handler) {
    std::fill(system_rom.begin(), system_rom.end(), 0);
    put_words(0, {0x0010, 0xF300, 0x00C0, 0x0400});
    for (uint32_t vector = 25; vector <= 27; ++vector) put_words(vector * 4, {0x00C0, 0x0500});
    put_words(0x400, reset_code);
    put_words(0x500, handler);

    cpu_state = cpu_state_record{};
    memory_map_init(cart_memory_config{program_image.data(), program_image.size(), system_rom.data(), 1});
    std::fill(std::begin(work_ram), std::end(work_ram), 0);
    io_init(1);
    video_init(nullptr, 0, blank_tiles.data(), blank_tiles.size(), blank_tiles.data(), zoom.data(), 0);
    // A reset runs the sound side up to its moment, so it is started as the runtime starts it.
    audio_init(sound_rom.data(), sound_rom.size(), sound_rom.data(), nullptr, nullptr, 0);
    static bool initialised = false;
    if (!initialised) exec_init(nullptr, 0, 1);
    initialised = true;
    cpu_state.cycle_count = 0;
    frame_start_cycle = 0;
    machine_reset();
}

uint16_t ram_word(uint32_t offset) {
    return static_cast<uint16_t>(work_ram[offset] << 8 | work_ram[offset + 1]);
}

const std::vector<uint16_t> count_resets_then_spin = {
    0x5279, 0x0010, 0x0000, // addq.w #1, $100000
    0x60FE,                 // bra.s *
};

const std::vector<uint16_t> count_resets_then_kick = {
    0x5279, 0x0010, 0x0000, // addq.w #1, $100000
    0x13C0, 0x0030, 0x0001, // loop: move.b d0, $300001
    0x60F8,                 // bra.s loop
};

const std::vector<uint16_t> rte_only = {0x4E73};

TEST(Scheduler, WatchdogResetsAProgramThatStopsKicking) {
    boot(count_resets_then_spin, rte_only);
    EXPECT_EQ(watchdog_deadline, 1622015);
    run_to_cycle(1622015 - 1);
    EXPECT_EQ(ram_word(0), 1);
    run_to_cycle(1622015);
    // Reset at the end of the slice that reaches the deadline: the CPU stands
    // at the system ROM's reset entry.
    EXPECT_EQ(cpu_state.pc, 0xC00400u);
    EXPECT_EQ(cpu_state.a_regs[7], 0x10F300u);
    EXPECT_EQ(cpu_state.pending_interrupts, 4);
    EXPECT_EQ(cpu_state.int_mask, 7);
    EXPECT_EQ(cpu_state.s_flag, 1);
    EXPECT_EQ(system_vectors_selected, 1);
    EXPECT_EQ(watchdog_deadline, cpu_state.cycle_count + 1622015);
    run_to_cycle(1622015 + 100);
    EXPECT_EQ(ram_word(0), 2);
    run_to_cycle(4000000);
    EXPECT_EQ(ram_word(0), 3);
    EXPECT_GE(cpu_state.cycle_count, 4000000);
}

TEST(Scheduler, KickKeepsTheMachineAlive) {
    boot(count_resets_then_kick, rte_only);
    run_to_cycle(4000000);
    EXPECT_EQ(ram_word(0), 1);
    EXPECT_GT(watchdog_deadline, 4000000);
}

TEST(Scheduler, OverdueEventsWaitForALaterTarget) {
    boot(count_resets_then_spin, rte_only);
    run_to_cycle(1000);
    const int64_t now = cpu_state.cycle_count;
    watchdog_deadline = now - 10;
    const uint32_t pc = cpu_state.pc;
    run_to_cycle(now);
    EXPECT_EQ(cpu_state.pc, pc) << "a target at cycle_count returns at once";
    EXPECT_EQ(cpu_state.cycle_count, now);
    EXPECT_EQ(ram_word(0), 1);
    run_to_cycle(now + 1);
    // The overdue watchdog fires first, then the CPU runs on from the reset entry.
    EXPECT_EQ(ram_word(0), 2);
}

// Timer: control 0xB0 (interrupt, start on the low word, restart on expiry),
// reload 999: a level-2 request every 2,000 cycles.
const std::vector<uint16_t> periodic_timer = {
    0x33FC, 0x00B0, 0x003C, 0x0006, // move.w #$00B0, $3C0006
    0x33FC, 0x0000, 0x003C, 0x0008, // move.w #0, $3C0008
    0x33FC, 0x03E7, 0x003C, 0x000A, // move.w #999, $3C000A
    0x33FC, 0x0001, 0x003C, 0x000C, // move.w #1, $3C000C (drop the reset's level 3)
    0x46FC, 0x2000,                 // move.w #$2000, sr
    0x13C0, 0x0030, 0x0001,         // loop: move.b d0, $300001
    0x60F8,                         // bra.s loop
};
const std::vector<uint16_t> count_timer = {
    0x5279, 0x0010, 0x0002,         // addq.w #1, $100002
    0x33FC, 0x0002, 0x003C, 0x000C, // move.w #2, $3C000C
    0x4E73,                         // rte
};

TEST(Scheduler, PeriodicTimerFiresOnItsDeadlines) {
    boot(periodic_timer, count_timer);
    run_to_cycle(100);
    const int64_t first = video_timer_deadline;
    ASSERT_NE(first, video_timer_off);
    // However late a slice ends, each deadline lies 2,000 after the previous one.
    for (int k = 1; k <= 10; ++k) {
        run_to_cycle(first + 2000 * (k - 1));
        EXPECT_EQ(video_timer_deadline, first + 2000 * k) << k;
    }
    run_to_cycle(first + 2000 * 10 + 1000);
    EXPECT_EQ(ram_word(2), 11);
}

TEST(Scheduler, TimerAndWatchdogAfterTheSameSlice) {
    // The timer is armed to expire exactly at the watchdog deadline.
    boot(count_resets_then_spin, rte_only);
    video_timer_control = 0x10;
    video_timer_deadline = watchdog_deadline;
    run_to_cycle(watchdog_deadline);
    EXPECT_EQ(cpu_state.pc, 0xC00400u) << "the watchdog reset ran";
    EXPECT_EQ(cpu_state.pending_interrupts, 4) << "the reset drops the timer's request";
}

} // namespace
