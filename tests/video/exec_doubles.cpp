/*
 * Defines the CPU state and callbacks that the video code links against. The callbacks just log
 * requests, limits in call order, and leave cpu_state alone; reset_exec_doubles gives the next
 * test a clean start.
 */
#include "tests/video/exec_doubles.h"

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/interpreter_bridge.h"
#include "exec/scheduler.h"

cpu_state_record cpu_state;
int64_t frame_start_cycle;

std::vector<int64_t> lowered_cycle_limits;
int sync_irq_calls;

void lower_cycle_limit(int64_t cycle) { lowered_cycle_limits.push_back(cycle); }

void sync_interpreter_irq() { ++sync_irq_calls; }

void reset_exec_doubles() {
    lowered_cycle_limits.clear();
    sync_irq_calls = 0;
    cpu_state.cycle_count = 0;
    cpu_state.pending_interrupts = 0;
    frame_start_cycle = 0;
}
