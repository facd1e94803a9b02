// A flat 16 MB bus for the kit's tests: the ten memory callbacks over one
// byte array, with an optional log of every call.
#pragma once

#include <cstdint>
#include <vector>

enum class bus_kind { read8, read16, read32, write8, write16, write32, fetch16, fetch32, dasm16, dasm32 };

struct bus_event {
    bus_kind kind;
    uint32_t address; // as the kit passed it
    uint32_t value;
};

constexpr uint32_t bus_size = 0x1000000;

// The memory, big-endian; addresses wrap at 24 bits.
uint8_t* bus_memory();
void bus_clear();
void bus_poke16(uint32_t address, uint16_t value);
uint16_t bus_peek16(uint32_t address);
void bus_poke32(uint32_t address, uint32_t value);
uint32_t bus_peek32(uint32_t address);

// Logging of callbacks, off by default.
void bus_log_start();
std::vector<bus_event>& bus_log();
void bus_log_stop();

// Called after every logged data access (for tests that act from inside a callback).
using bus_hook = void (*)(const bus_event&);
void bus_set_hook(bus_hook hook);
