// Where the interpreter had to take over: the missed-entry list, the
// interpreter profile and the end-of-run statistics.
#pragma once

#include <cstdint>

extern uint32_t missed_entries[65536];
extern uint64_t missed_entry_count;

void record_missed_entry(uint32_t address);
// Credits a stepped stretch of `count` instructions to its entry address.
void profile_credit(uint32_t entry, uint64_t count);
void print_exec_stats();
int write_missed_entries(const char* path);
int compare_u32(const void* a, const void* b);
