// Stand-ins for the execution core that the video controller calls back:
// they record what the device asked for.
#pragma once

#include <cstdint>
#include <vector>

extern std::vector<int64_t> lowered_cycle_limits;
extern int sync_irq_calls;

// Clears the records and the CPU fields that the video controller uses.
void reset_exec_doubles();
