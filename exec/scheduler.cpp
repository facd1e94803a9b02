#include "exec/scheduler.h"

#include <algorithm>

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "machine/memory_map.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "sound/sound_side.h"

int64_t watchdog_deadline;
int64_t frame_start_cycle;

void machine_reset() {
    // A reset drops every other interrupt request and leaves level 3 alone.
    cpu_state.pending_interrupts = 4;
    memory_map_reset();
    video_reset();
    set_palette_bank(0);
    set_fix_source(1);
    select_sound_rom(1);
    audio_reset();
    cpu_reset();
    watchdog_deadline = cpu_state.cycle_count + watchdog_period;
}

void run_to_cycle(int64_t target) {
    while (cpu_state.cycle_count < target) {
        const int64_t stop = std::min({target, video_next_event_cycle(), watchdog_deadline});
        if (stop > cpu_state.cycle_count) run_cpu_until(stop);
        // The slice may have re-armed the timer: read the deadline again.
        if (cpu_state.cycle_count >= video_next_event_cycle()) video_timer_expire();
        if (cpu_state.cycle_count >= watchdog_deadline) machine_reset();
    }
}
