// Reader of the compact Z80 single-instruction vector files (testdata/z80).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Every register field of a test state; 8-bit registers use the low byte.
struct z80_vector_regs {
    uint16_t pc, sp, a, b, c, d, e, f, h, l, i, r, wz, ix, iy, af_alt, bc_alt, de_alt, hl_alt, im, iff1, iff2;
};

struct z80_vector_state {
    z80_vector_regs regs;
    std::vector<std::pair<uint16_t, uint8_t>> ram; // address, byte; in the file's order
};

struct z80_vector_port {
    uint16_t address;
    uint8_t value;
    bool is_write;
};

struct z80_vector {
    std::string name;
    z80_vector_state initial, final;
    std::vector<z80_vector_port> ports; // in the order the instruction makes them
    int tstates;
};

// Reads a whole file; on any damage returns false with a message in `error`.
bool read_z80_vector_file(const std::string& path, std::vector<z80_vector>& tests, std::string& error);
