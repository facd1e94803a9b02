// A 68000 interpreter with a narrow C-style interface. It knows nothing of the
// machine: the host supplies the ten memory callbacks declared below.
#pragma once

#include <cstdint>

enum { M68K_CPU_TYPE_68000 = 1 };

enum m68k_register_t {
    M68K_REG_D0 = 0,
    M68K_REG_D1,
    M68K_REG_D2,
    M68K_REG_D3,
    M68K_REG_D4,
    M68K_REG_D5,
    M68K_REG_D6,
    M68K_REG_D7,
    M68K_REG_A0,
    M68K_REG_A1,
    M68K_REG_A2,
    M68K_REG_A3,
    M68K_REG_A4,
    M68K_REG_A5,
    M68K_REG_A6,
    M68K_REG_A7,
    M68K_REG_PC = 16,
    M68K_REG_SR = 17,
    M68K_REG_SP = 18,
    M68K_REG_USP = 19,
    M68K_REG_ISP = 20,
};

void m68k_init();
void m68k_set_cpu_type(unsigned int cpu_type);
// Runs at least one instruction (none when stopped) and returns the cycles used.
int m68k_execute(int cycles);
void m68k_end_timeslice();
unsigned int m68k_get_reg(void* context, m68k_register_t reg);
void m68k_set_reg(m68k_register_t reg, unsigned int value);
void m68k_set_irq(unsigned int level);
unsigned int m68k_disassemble(char* buffer, unsigned int pc, unsigned int cpu_type);

// The STOP state: non-zero while the CPU waits in a STOP instruction.
uint32_t m68k_stop_state();
void m68k_set_stop_state(uint32_t value);

// Supplied by the host. Address bits 24-31 are to be ignored.
unsigned int m68k_read_memory_8(unsigned int address);
unsigned int m68k_read_memory_16(unsigned int address);
unsigned int m68k_read_memory_32(unsigned int address);
void m68k_write_memory_8(unsigned int address, unsigned int value);
void m68k_write_memory_16(unsigned int address, unsigned int value);
void m68k_write_memory_32(unsigned int address, unsigned int value);
unsigned int m68k_read_immediate_16(unsigned int address);
unsigned int m68k_read_immediate_32(unsigned int address);
unsigned int m68k_read_disassembler_16(unsigned int address);
unsigned int m68k_read_disassembler_32(unsigned int address);
