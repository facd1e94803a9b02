// A scripted stand-in for the interpreter kit: the test supplies what one
// instruction does; the fake keeps the registers, the STOP state and the
// interrupt input with the behaviour the runtime relies on at the kit's
// boundary, and logs the calls it receives.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kits/m68k/m68k.h"

struct fake_kit_cpu {
    uint32_t d[8];
    uint32_t a[8]; // a[7] is the active stack pointer
    uint32_t usp;  // stored user stack pointer (meaningful while S is 1)
    uint32_t isp;  // stored supervisor stack pointer (meaningful while S is 0)
    uint32_t pc;
    uint16_t sr;
    uint32_t stop_state;
    unsigned irq_level;
    bool end_requested;
    int init_calls;
    unsigned cpu_type;
    std::vector<int> set_reg_order;    // register numbers in the order written
    std::vector<unsigned> irq_levels;  // every m68k_set_irq
    std::vector<int> execute_requests; // the cycles asked of each m68k_execute
    std::vector<unsigned> interrupts_taken;
    int end_timeslice_calls;
};

extern fake_kit_cpu fake_kit;

// One instruction: changes fake_kit (and memory through the callbacks) and
// returns its cycles. The default advances pc by 2 and costs 4 cycles.
extern std::function<int()> fake_kit_step;

void fake_kit_reset();
// The kit's interrupt entry: stacks through the callbacks, vector read first.
void fake_kit_take_interrupt(unsigned level);
