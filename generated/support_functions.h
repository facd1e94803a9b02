// Operations that the generated routines share instead of computing them
// inline: shifts and rotates by a run-time count, BCD arithmetic, NEGX.W,
// SUB.W, DIVS.W, N and Z from a value, and the memory accesses through the
// page tables. They give the interpreter kit's results, flags included, and
// count neither cycles nor instructions: the calling routine does that.
//
// Operands are unsigned 32-bit; a function of width w uses the low w bits
// and returns its result zero-extended. Counts use only count & 63.
#pragma once

#include <cstdint>

// ABCD, SBCD: dst + src + X and dst - src - X in BCD; Z is only ever cleared.
uint32_t op_abcd(uint32_t src, uint32_t dst);
uint32_t op_sbcd(uint32_t src, uint32_t dst);
// NEGX.W: 0 - value - X; Z is only ever cleared.
uint32_t op_negx16(uint32_t value);
// SUB.W: dst - src.
uint32_t op_sub16(uint32_t src, uint32_t dst);
// DIVS.W of the whole register by the low word of divisor. False for a zero
// divisor, which changes nothing: the routine then raises the zero divide.
bool op_divs16(uint32_t divisor, uint32_t* reg);

uint32_t op_asr8(uint32_t value, uint32_t count);
uint32_t op_asr16(uint32_t value, uint32_t count);
uint32_t op_asr32(uint32_t value, uint32_t count);
uint32_t op_asl8(uint32_t value, uint32_t count);
uint32_t op_asl16(uint32_t value, uint32_t count);
uint32_t op_lsl16(uint32_t value, uint32_t count);
uint32_t op_lsr16(uint32_t value, uint32_t count);
uint32_t op_ror16(uint32_t value, uint32_t count);
uint32_t op_roxr8(uint32_t value, uint32_t count);
uint32_t op_roxr16(uint32_t value, uint32_t count);
uint32_t op_roxr32(uint32_t value, uint32_t count);
uint32_t op_roxl8(uint32_t value, uint32_t count);
uint32_t op_roxl32(uint32_t value, uint32_t count);

// N and Z from the value, V = C = 0, X kept; the value comes back unchanged.
uint32_t flags_nz8(uint32_t value);
uint32_t flags_nz32(uint32_t value);

// Bus accesses: the page pointer is loaded at every access, a null one sends
// the masked address to the slow path. A long is two words, high word first,
// each with its own look-up, so the second sees a map switched by the first.
uint8_t page_read8(uint32_t address);
uint16_t page_read16(uint32_t address);
uint32_t page_read32(uint32_t address);
void page_write8(uint32_t address, uint8_t value);
void page_write32(uint32_t address, uint32_t value);
