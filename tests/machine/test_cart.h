// A small cartridge for memory-map tests: a patterned program image and
// system ROM, plus bus helpers that go through the page tables the way the
// CPU does (page pointer first, slow path for a null page).
#pragma once

#include <cstdint>
#include <vector>

#include "exec/cpu_state.h"
#include "machine/memory_map.h"
#include "machine/slow_paths.h"

struct test_cart {
    std::vector<uint8_t> program;
    std::vector<uint8_t> system_rom;

    explicit test_cart(uint64_t program_size = 0x300000) : program(program_size), system_rom(0x20000) {
        for (uint64_t o = 0; o < program.size(); ++o)
            program[o] = static_cast<uint8_t>((o >> 16) * 0x25 + (o >> 8) * 3 + o);
        for (uint64_t o = 0; o < system_rom.size(); ++o)
            system_rom[o] = static_cast<uint8_t>(0xA0 ^ (o * 5) ^ (o >> 16));
    }

    cart_memory_config config(int32_t has_backup_ram = 1) {
        return cart_memory_config{program.data(), program.size(), system_rom.data(), has_backup_ram};
    }

    uint16_t program_word(uint64_t offset) const {
        return static_cast<uint16_t>(program[offset] << 8 | program[offset + 1]);
    }
};

inline uint8_t bus_read8(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    const uint8_t* page = cpu_state.read_pages[a >> 16];
    return page ? page[a & 0xFFFF] : slow_read8(a);
}

inline void bus_write8(uint32_t address, uint8_t value) {
    const uint32_t a = address & 0xFFFFFF;
    uint8_t* page = cpu_state.write_pages[a >> 16];
    if (page)
        page[a & 0xFFFF] = value;
    else
        slow_write8(a, value);
}
