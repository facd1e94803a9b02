// The 68000 CPU-mix workload on the interpreter kit: a flat 16 MB memory with
// the image at 0 and a fill pattern at 0x1000, run from reset until the
// program stops, then the final registers are checked. Prints the emulated
// MHz (68000 cycles per host second) and the instructions per host second.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kits/m68k/m68k.h"

namespace {

constexpr uint32_t memory_size = 0x1000000;
uint8_t memory[memory_size];

// Words are big-endian in memory; one host load and a byte swap each.
inline uint32_t rd16(uint32_t a) {
    uint16_t w;
    std::memcpy(&w, memory + (a & 0xFFFFFE), 2);
    return __builtin_bswap16(w);
}
inline void wr16(uint32_t a, uint32_t v) {
    uint16_t w = __builtin_bswap16(static_cast<uint16_t>(v));
    std::memcpy(memory + (a & 0xFFFFFE), &w, 2);
}

bool load_image(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return false;
    }
    std::fill(memory, memory + memory_size, 0);
    size_t n = std::fread(memory, 1, memory_size, f);
    std::fclose(f);
    if (n < 8) {
        std::fprintf(stderr, "error: %s is too short to hold the reset vectors\n", path);
        return false;
    }
    for (uint32_t i = 0; i < 4096; ++i) memory[0x1000 + i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
    return true;
}

// The 68000's reset: supervisor mode, mask 7, SSP and PC from the vectors;
// the workload expects the other registers to start at 0.
void reset_cpu() {
    m68k_set_reg(M68K_REG_SR, 0x2700);
    for (int r = M68K_REG_D0; r <= M68K_REG_A7; ++r) m68k_set_reg(static_cast<m68k_register_t>(r), 0);
    m68k_set_reg(M68K_REG_USP, 0);
    m68k_set_reg(M68K_REG_A7, rd16(0) << 16 | rd16(2));
    m68k_set_reg(M68K_REG_PC, rd16(4) << 16 | rd16(6));
    m68k_set_stop_state(0);
    m68k_set_irq(0);
}

// Whole run in chunks; returns the cycles used. A run that never stops is cut
// off after 10^10 cycles.
int64_t run_chunks() {
    int64_t cycles = 0;
    while (!m68k_stop_state() && cycles < 10'000'000'000) cycles += m68k_execute(1'000'000);
    return cycles;
}

// The same run one instruction per call, to count the instructions.
int64_t count_instructions() {
    int64_t instructions = 0;
    while (!m68k_stop_state() && instructions < 2'000'000'000) {
        m68k_execute(1);
        ++instructions;
    }
    return instructions;
}

bool registers_ok() {
    uint32_t d1 = m68k_get_reg(nullptr, M68K_REG_D1), d2 = m68k_get_reg(nullptr, M68K_REG_D2);
    uint32_t d5 = m68k_get_reg(nullptr, M68K_REG_D5), d7 = m68k_get_reg(nullptr, M68K_REG_D7);
    if (m68k_stop_state() && d7 == 0 && d1 == 0x66240000 && d2 == 0x0000099F && d5 == 0x000088EA) return true;
    std::fprintf(stderr, "error: wrong final state: stopped %u D1 %08X D2 %08X D5 %08X D7 %08X\n",
                 m68k_stop_state(), d1, d2, d5, d7);
    return false;
}

} // namespace

unsigned int m68k_read_memory_8(unsigned int a) { return memory[a & 0xFFFFFF]; }
unsigned int m68k_read_memory_16(unsigned int a) { return rd16(a); }
unsigned int m68k_read_memory_32(unsigned int a) { return rd16(a) << 16 | rd16(a + 2); }
void m68k_write_memory_8(unsigned int a, unsigned int v) { memory[a & 0xFFFFFF] = static_cast<uint8_t>(v); }
void m68k_write_memory_16(unsigned int a, unsigned int v) { wr16(a, v); }
void m68k_write_memory_32(unsigned int a, unsigned int v) {
    wr16(a, v >> 16);
    wr16(a + 2, v);
}
unsigned int m68k_read_immediate_16(unsigned int a) { return rd16(a); }
unsigned int m68k_read_immediate_32(unsigned int a) { return rd16(a) << 16 | rd16(a + 2); }
unsigned int m68k_read_disassembler_16(unsigned int a) { return rd16(a); }
unsigned int m68k_read_disassembler_32(unsigned int a) { return rd16(a) << 16 | rd16(a + 2); }

int main(int argc, char** argv) {
    const char* image = argc > 1 ? argv[1] : M68K_CPU_MIX_IMAGE;
    if (!load_image(image)) return 1;
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);

    reset_cpu();
    int64_t instructions = count_instructions();
    if (!registers_ok()) return 1;

    constexpr int runs = 9;
    std::vector<double> seconds;
    int64_t cycles = 0;
    for (int i = 0; i < runs; ++i) {
        load_image(image);
        reset_cpu();
        auto start = std::chrono::steady_clock::now();
        cycles = run_chunks();
        auto stop = std::chrono::steady_clock::now();
        if (!registers_ok()) return 1;
        seconds.push_back(std::chrono::duration<double>(stop - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    double best = seconds.front(), median = seconds[runs / 2];
    std::printf("m68k_cpu_mix: %lld cycles, %lld instructions per run; final registers correct\n",
                static_cast<long long>(cycles), static_cast<long long>(instructions));
    std::printf("best of %d runs:   %.3f s, %.1f emulated MHz, %.1f million instructions/s\n", runs, best,
                cycles / best / 1e6, instructions / best / 1e6);
    std::printf("median of %d runs: %.3f s, %.1f emulated MHz, %.1f million instructions/s\n", runs, median,
                cycles / median / 1e6, instructions / median / 1e6);
    return 0;
}
