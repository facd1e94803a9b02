// Runs the whole machine to a cycle: CPU slices bounded by the video timer
// and the watchdog.
#pragma once

#include <cstdint>

constexpr int64_t line_cycles = 768;
constexpr int64_t frame_cycles = 202752;
constexpr int64_t watchdog_period = 1622015; // eight frames less one cycle

extern int64_t watchdog_deadline;
extern int64_t frame_start_cycle;

void run_to_cycle(int64_t target);
// The reset sequence shared by power-on and the watchdog (not touching
// cycle_count or frame_start_cycle).
void machine_reset();
