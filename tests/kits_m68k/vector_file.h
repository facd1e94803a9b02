// Reader of the gzip files of single-instruction 68000 test vectors.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct vector_state {
    uint32_t regs[19]; // D0-D7, A0-A6, USP, SSP, SR, PC
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram; // even address, word
};

enum vector_reg { v_d0 = 0, v_a0 = 8, v_usp = 15, v_ssp = 16, v_sr = 17, v_pc = 18 };

struct vector_transaction {
    uint8_t kind; // 0 idle, 1 write, 2 read, 3 TAS read-modify-write, 4/5 address error
    uint32_t address;
};

struct vector_test {
    std::string name;
    vector_state initial, final;
    uint32_t cycles;
    std::vector<vector_transaction> transactions;
};

// Reads a whole file; on any damage returns false with a message in `error`.
bool read_vector_file(const std::string& path, std::vector<vector_test>& tests, std::string& error);
