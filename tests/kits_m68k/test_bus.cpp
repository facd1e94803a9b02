/*
 * Implements the CPU kit's memory callbacks over one shared byte array. Each callback finishes its
 * memory access first and then passes the address and value to a common recorder, which keeps them
 * only while logging is on. The peek, poke and clear helpers touch the array directly, so a test
 * can set up or inspect memory without adding events.
 */
#include "tests/kits_m68k/test_bus.h"

#include <algorithm>

#include "kits/m68k/m68k.h"

namespace {

uint8_t* memory = new uint8_t[bus_size]();
bool logging = false;
std::vector<bus_event> events;
bus_hook hook = nullptr;

uint32_t rd8(uint32_t a) { return memory[a & 0xFFFFFF]; }
// Bit 0 is dropped, so an odd address reads the word that contains it: 0x1001 gives the bytes at
// 0x1000 and 0x1001. The mask also keeps the second byte inside the array.
uint32_t rd16(uint32_t a) {
    a &= 0xFFFFFE;
    return memory[a] << 8 | memory[a + 1];
}
void wr16(uint32_t a, uint32_t v) {
    a &= 0xFFFFFE;
    memory[a] = static_cast<uint8_t>(v >> 8);
    memory[a + 1] = static_cast<uint8_t>(v);
}

// The address is stored unmasked, as the caller gave it. The hook gets a reference into the
// vector, which is good only until another event is appended or the log is cleared.
void note(bus_kind kind, uint32_t address, uint32_t value) {
    if (!logging) return;
    events.push_back({kind, address, value});
    if (hook) hook(events.back());
}

} // namespace

uint8_t* bus_memory() { return memory; }
void bus_clear() { std::fill(memory, memory + bus_size, 0); }
void bus_poke16(uint32_t address, uint16_t value) { wr16(address, value); }
uint16_t bus_peek16(uint32_t address) { return static_cast<uint16_t>(rd16(address)); }
void bus_poke32(uint32_t address, uint32_t value) {
    wr16(address, value >> 16);
    wr16(address + 2, value & 0xFFFF);
}
// Each half is masked on its own, so a long at 0xFFFFFE takes its low word from address 0.
uint32_t bus_peek32(uint32_t address) { return rd16(address) << 16 | rd16(address + 2); }

void bus_log_start() {
    events.clear();
    logging = true;
}
std::vector<bus_event>& bus_log() { return events; }
// The events stay readable after the stop; the next start discards them.
void bus_log_stop() { logging = false; }
void bus_set_hook(bus_hook h) { hook = h; }

unsigned int m68k_read_memory_8(unsigned int address) {
    // The value is taken before the hook can run, so a hook that changes memory affects later
    // reads, not this one.
    uint32_t v = rd8(address);
    note(bus_kind::read8, address, v);
    return v;
}
unsigned int m68k_read_memory_16(unsigned int address) {
    uint32_t v = rd16(address);
    note(bus_kind::read16, address, v);
    return v;
}
unsigned int m68k_read_memory_32(unsigned int address) {
    uint32_t v = rd16(address) << 16 | rd16(address + 2);
    note(bus_kind::read32, address, v);
    return v;
}
void m68k_write_memory_8(unsigned int address, unsigned int value) {
    memory[address & 0xFFFFFF] = static_cast<uint8_t>(value);
    // Memory keeps the low byte, while the event holds the whole value passed in.
    note(bus_kind::write8, address, value);
}
void m68k_write_memory_16(unsigned int address, unsigned int value) {
    wr16(address, value);
    note(bus_kind::write16, address, value);
}
void m68k_write_memory_32(unsigned int address, unsigned int value) {
    wr16(address, value >> 16);
    wr16(address + 2, value & 0xFFFF);
    note(bus_kind::write32, address, value);
}
unsigned int m68k_read_immediate_16(unsigned int address) {
    uint32_t v = rd16(address);
    note(bus_kind::fetch16, address, v);
    return v;
}
unsigned int m68k_read_immediate_32(unsigned int address) {
    uint32_t v = rd16(address) << 16 | rd16(address + 2);
    note(bus_kind::fetch32, address, v);
    return v;
}
unsigned int m68k_read_disassembler_16(unsigned int address) {
    uint32_t v = rd16(address);
    note(bus_kind::dasm16, address, v);
    return v;
}
unsigned int m68k_read_disassembler_32(unsigned int address) {
    uint32_t v = rd16(address) << 16 | rd16(address + 2);
    note(bus_kind::dasm32, address, v);
    return v;
}
