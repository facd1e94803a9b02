// Native routine tables built from the entry table, and the dispatch loop.
#pragma once

#include <cstdint>

#include "exec/native_entry.h"

using native_routine = void (*)();

extern int32_t interpreter_only;
extern int32_t verify_enabled;
extern uint8_t* missed_entry_bits; // 0x22000 bytes, one bit per native slot

void exec_init(const native_entry* rows, uint64_t count, int32_t interpreter_only_flag);
void set_verify_enabled(int32_t flag);
native_routine* native_slot_for(uint32_t address);
void run_cpu_until(int64_t limit);
void lower_cycle_limit(int64_t cycle);
