// run_to_cycle against recording stand-ins for the CPU and the devices it
// drives, so the order of the slices, the timer expiry and the watchdog
// reset can be seen: a reset wipes every trace of the timer in the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/scheduler.h"
#include "machine/memory_map.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "sound/sound_side.h"

cpu_state_record cpu_state;

namespace {

// Each call with its argument; cpu_reset with the interrupt requests it finds.
using call = std::pair<std::string_view, int64_t>;
std::vector<call> calls;
int64_t timer_deadline = video_timer_off;
int64_t next_overshoot; // cycles the next slice runs past its limit

} // namespace

void run_cpu_until(int64_t limit) {
    calls.push_back({"run_cpu_until", limit});
    cpu_state.cycle_limit = limit;
    cpu_state.cycle_count = limit + next_overshoot;
    next_overshoot = 0;
}
int64_t video_next_event_cycle() { return timer_deadline; }
void video_timer_expire() {
    calls.push_back({"video_timer_expire", 0});
    timer_deadline = video_timer_off;
    cpu_state.pending_interrupts |= 2;
}
void video_reset() {
    calls.push_back({"video_reset", 0});
    timer_deadline = video_timer_off;
}
void memory_map_reset() { calls.push_back({"memory_map_reset", 0}); }
void set_palette_bank(int32_t bank) { calls.push_back({"set_palette_bank", bank}); }
void set_fix_source(int32_t on) { calls.push_back({"set_fix_source", on}); }
void select_sound_rom(int32_t system) { calls.push_back({"select_sound_rom", system}); }
void audio_reset() { calls.push_back({"audio_reset", 0}); }
void cpu_reset() { calls.push_back({"cpu_reset", cpu_state.pending_interrupts}); }

namespace {

// Both deadlines have passed when the slice ends, whichever came first and
// however far the slice ran past its limit.
TEST(scheduler_order, timer_then_watchdog_after_the_same_slice) {
    const struct {
        const char* name;
        int64_t timer, watchdog, overshoot;
    } cases[] = {
        {"the same deadline", 1000, 1000, 0},
        {"timer first, the slice runs past the watchdog", 1000, 1005, 10},
        {"watchdog first, the slice runs past the timer", 1010, 1000, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        cpu_state = {};
        cpu_state.pending_interrupts = 1;
        timer_deadline = c.timer;
        watchdog_deadline = c.watchdog;
        next_overshoot = c.overshoot;
        run_to_cycle(1500);
        const int64_t first_stop = std::min(c.timer, c.watchdog);
        const std::vector<call> expected = {
            {"run_cpu_until", first_stop},
            {"video_timer_expire", 0},
            {"memory_map_reset", 0},
            {"video_reset", 0},
            {"set_palette_bank", 0},
            {"set_fix_source", 1},
            {"select_sound_rom", 1},
            {"audio_reset", 0},
            {"cpu_reset", 4}, // the reset dropped the timer's request
            {"run_cpu_until", 1500},
        };
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(watchdog_deadline, first_stop + c.overshoot + watchdog_period);
        EXPECT_EQ(cpu_state.cycle_count, 1500);
    }
}

} // namespace
