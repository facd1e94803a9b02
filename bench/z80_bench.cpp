// Emulated speed of the Z80 core on a program that moves blocks, sums
// memory, calls a small arithmetic routine and writes through IX, with plain
// array callbacks. Reports emulated MHz (the real chip runs at 4 MHz).
#include "sound/z80_core.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace {

uint8_t ram[65536];

uint8_t bench_read(void*, uint16_t address) { return ram[address]; }
void bench_write(void*, uint16_t address, uint8_t value) { ram[address] = value; }
uint8_t bench_port_read(zcpu_state&, uint8_t) { return 0; }
void bench_port_write(zcpu_state&, uint8_t, uint8_t) {}

// A tiny assembler: bytes in order, relative jumps to known addresses.
struct program {
    std::vector<uint8_t> bytes;
    uint16_t here() const { return uint16_t(bytes.size()); }
    void emit(std::initializer_list<uint8_t> b) { bytes.insert(bytes.end(), b); }
    void djnz(uint16_t target) { emit({0x10, uint8_t(target - (here() + 2))}); }
};

std::vector<uint8_t> build_program() {
    program p;
    p.emit({0x31, 0x00, 0xF0}); // LD SP,0xF000
    uint16_t outer = p.here();
    p.emit({0x21, 0x00, 0x80}); // LD HL,0x8000
    p.emit({0x11, 0x00, 0x90}); // LD DE,0x9000
    p.emit({0x01, 0x00, 0x01}); // LD BC,0x0100
    p.emit({0xED, 0xB0});       // LDIR
    p.emit({0x21, 0x00, 0x90}); // LD HL,0x9000
    p.emit({0x06, 0x00});       // LD B,0 (256 passes)
    p.emit({0xAF});             // XOR A
    uint16_t sum = p.here();
    p.emit({0x86}); // ADD A,(HL)
    p.emit({0x23}); // INC HL
    p.djnz(sum);
    p.emit({0x06, 0x40}); // LD B,64
    uint16_t calls = p.here();
    size_t call_site = p.bytes.size();
    p.emit({0xCD, 0x00, 0x00}); // CALL mix (patched below)
    p.djnz(calls);
    p.emit({0xDD, 0x21, 0x00, 0xA0}); // LD IX,0xA000
    p.emit({0x06, 0x80});             // LD B,128
    uint16_t store = p.here();
    p.emit({0xDD, 0x77, 0x00}); // LD (IX+0),A
    p.emit({0xDD, 0x23});       // INC IX
    p.emit({0x3C});             // INC A
    p.emit({0xCB, 0x0F});       // RRC A
    p.djnz(store);
    p.emit({0xC3, uint8_t(outer), uint8_t(outer >> 8)}); // JP outer
    uint16_t mix = p.here();
    p.bytes[call_site + 1] = uint8_t(mix), p.bytes[call_site + 2] = uint8_t(mix >> 8);
    p.emit({0xC5});       // PUSH BC
    p.emit({0x47});       // LD B,A
    p.emit({0xCB, 0x27}); // SLA A
    p.emit({0x80});       // ADD A,B
    p.emit({0xE6, 0x7F}); // AND 0x7F
    p.emit({0x19});       // ADD HL,DE
    p.emit({0xED, 0x52}); // SBC HL,DE
    p.emit({0xFE, 0x40}); // CP 0x40
    p.emit({0x30, 0x01}); // JR NC,+1
    p.emit({0x3C});       // INC A
    p.emit({0xC1});       // POP BC
    p.emit({0xC9});       // RET
    return p.bytes;
}

} // namespace

int main() {
    std::vector<uint8_t> code = build_program();
    for (size_t k = 0; k < code.size(); ++k) ram[k] = code[k];
    for (int k = 0; k < 256; ++k) ram[0x8000 + k] = uint8_t(k * 7 + 3);

    zcpu_state cpu;
    zcpu_reset(cpu);
    cpu.mem_read = bench_read;
    cpu.mem_write = bench_write;
    cpu.port_read = bench_port_read;
    cpu.port_write = bench_port_write;

    const uint64_t target = 2'000'000'000; // T-states: 500 s of the real chip
    uint64_t t_states = 0, instructions = 0;
    auto start = std::chrono::steady_clock::now();
    while (t_states < target) {
        uint32_t before = cpu.cycles;
        for (int k = 0; k < 100000; ++k) zcpu_run_instruction(cpu);
        instructions += 100000;
        t_states += uint32_t(cpu.cycles - before);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    uint32_t checksum = 0;
    for (int k = 0x9000; k < 0xA100; ++k) checksum = checksum * 31 + ram[k];
    std::printf("z80_bench: %llu T-states, %llu instructions in %.3f s\n", (unsigned long long)t_states,
                (unsigned long long)instructions, seconds);
    std::printf("z80_bench: %.1f emulated MHz (%.1f M instructions/s), memory checksum %08X\n",
                t_states / seconds / 1e6, instructions / seconds / 1e6, checksum);
    return 0;
}
