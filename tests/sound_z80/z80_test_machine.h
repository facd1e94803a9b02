// A flat 64 KB memory and a port log around one Z80 core, for the tests.
#pragma once

#include "sound/z80_core.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

struct z80_port_access {
    uint8_t port; // low byte, as the core passes it
    uint8_t a;    // A and B at the time of the access, for the high byte
    uint8_t b;
    uint8_t value;
    bool is_write;
    bool operator==(const z80_port_access&) const = default;
};

struct z80_test_machine {
    zcpu_state cpu;
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536, 0);
    std::vector<bool> touched = std::vector<bool>(65536, false);
    std::vector<uint16_t> touched_list; // each touched address once, in first-touch order
    std::vector<uint16_t> writes;       // addresses in the order written
    std::vector<z80_port_access> ports;
    std::vector<uint8_t> port_replies; // returned by successive port reads
    size_t next_reply = 0;
};

inline z80_test_machine& z80_machine_of(void* context) { return *static_cast<z80_test_machine*>(context); }

inline void z80_machine_touch(z80_test_machine& m, uint16_t address) {
    if (!m.touched[address]) m.touched_list.push_back(address);
    m.touched[address] = true;
}

inline uint8_t z80_test_mem_read(void* context, uint16_t address) {
    z80_test_machine& m = z80_machine_of(context);
    z80_machine_touch(m, address);
    return m.memory[address];
}

inline void z80_test_mem_write(void* context, uint16_t address, uint8_t value) {
    z80_test_machine& m = z80_machine_of(context);
    z80_machine_touch(m, address);
    m.writes.push_back(address);
    m.memory[address] = value;
}

inline uint8_t z80_test_port_read(zcpu_state& cpu, uint8_t port) {
    z80_test_machine& m = z80_machine_of(cpu.context);
    uint8_t value = m.next_reply < m.port_replies.size() ? m.port_replies[m.next_reply++] : 0xFF;
    m.ports.push_back({port, cpu.a, cpu.b, value, false});
    return value;
}

inline void z80_test_port_write(zcpu_state& cpu, uint8_t port, uint8_t value) {
    z80_test_machine& m = z80_machine_of(cpu.context);
    m.ports.push_back({port, cpu.a, cpu.b, value, true});
}

// Reset and install the callbacks, as the owner must after every reset. The
// memory and the logs are left alone.
inline void z80_machine_reset(z80_test_machine& m) {
    zcpu_reset(m.cpu);
    m.cpu.mem_read = z80_test_mem_read;
    m.cpu.mem_write = z80_test_mem_write;
    m.cpu.port_read = z80_test_port_read;
    m.cpu.port_write = z80_test_port_write;
    m.cpu.context = &m;
}

// The F byte composed from the flag bits, and split into them.
inline uint8_t z80_f_byte(const zcpu_state& cpu) {
    return uint8_t(cpu.flag_s << 7 | cpu.flag_z << 6 | cpu.flag_y << 5 | cpu.flag_h << 4 | cpu.flag_x << 3 |
                   cpu.flag_pv << 2 | cpu.flag_n << 1 | cpu.flag_c);
}
inline void z80_set_f_byte(zcpu_state& cpu, uint8_t f) {
    cpu.flag_s = f >> 7, cpu.flag_z = f >> 6 & 1, cpu.flag_y = f >> 5 & 1, cpu.flag_h = f >> 4 & 1;
    cpu.flag_x = f >> 3 & 1, cpu.flag_pv = f >> 2 & 1, cpu.flag_n = f >> 1 & 1, cpu.flag_c = f & 1;
}

// Places bytes at an address (wrapping) without counting them as touched.
inline void z80_machine_load(z80_test_machine& m, uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) m.memory[address++] = byte;
}

// Zeroes the touched memory and empties the logs, so one machine serves many tests.
inline void z80_machine_clear(z80_test_machine& m) {
    for (uint16_t address : m.touched_list) m.memory[address] = 0, m.touched[address] = false;
    m.touched_list.clear();
    m.writes.clear();
    m.ports.clear();
    m.port_replies.clear();
    m.next_reply = 0;
}
