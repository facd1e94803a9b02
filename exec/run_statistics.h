// Where the interpreter had to take over: the missed-entry list, the
// interpreter profile and the end-of-run statistics.
#pragma once

#include <cstdint>

constexpr uint64_t missed_entry_capacity = 65536;
constexpr uint32_t interpret_profile_slots = 4096;

struct interpret_profile_slot {
    uint32_t address;
    uint64_t instructions; // 0: the slot is free
};

extern uint32_t missed_entries[missed_entry_capacity];
extern uint64_t missed_entry_count;
extern interpret_profile_slot interpret_profile[interpret_profile_slots];

void record_missed_entry(uint32_t address);
// Credits a stepped stretch of `count` instructions to its entry address.
void profile_credit(uint32_t entry, uint64_t count);
void print_exec_stats();
int write_missed_entries(const char* path);
int compare_u32(const void* a, const void* b);
