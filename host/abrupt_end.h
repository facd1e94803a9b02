// The one step that a process ending at once from a signal handler (a
// second stop request, a stop during start-up or shutdown, a crash) still
// takes: stating in the WAV header what reached the file.
#pragma once

// `step` must be async-signal-safe; null removes it.
void set_abrupt_end_step(void (*step)());
void run_abrupt_end_step();
