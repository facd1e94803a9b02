// Native routine tables built from the entry table, and the dispatch loop.
#pragma once

#include <cstdint>

#include "exec/native_entry.h"

using native_routine = void (*)();

constexpr uint32_t native_low_slots = 0x80000;    // 0x000000-0x0FFFFE
constexpr uint32_t native_banked_slots = 0x80000; // 0x200000-0x2FFFFE
constexpr uint32_t native_system_slots = 0x10000; // 0xC00000-0xC1FFFE, mirrored to 0xCFFFFF
constexpr uint32_t missed_entry_bits_size = 0x22000;

extern native_routine* native_table_low;
extern native_routine* native_table_banked;
extern native_routine* native_table_system;
extern int32_t interpreter_only;
extern int32_t verify_enabled;
extern uint8_t* missed_entry_bits; // one bit per native slot

void exec_init(const native_entry* rows, uint64_t count, int32_t interpreter_only_flag);
void set_verify_enabled(int32_t flag);
native_routine* native_slot_for(uint32_t address);
void run_cpu_until(int64_t limit);
void lower_cycle_limit(int64_t cycle);
