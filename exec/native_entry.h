// One row of the entry table that the translator generates.
#pragma once

#include <cstdint>

struct native_entry {
    uint32_t m68k_address; // even 68000 address, rows strictly ascending
    uint32_t reserved;     // 0
    void (*routine)();
};
