// Hand-over of the CPU between cpu_state and the interpreter kit.
#pragma once

#include <cstdint>

extern int32_t interpreter_active;

int highest_pending_level();
void cpu_state_to_interpreter();
void cpu_state_from_interpreter();
void sync_interpreter_irq();
void m68k_clear_stopped();
void m68k_set_stopped();
int m68k_is_stopped();
