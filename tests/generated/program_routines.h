// The routines of routine_program.s, written by hand in the generated form:
// entry check, counting, budget exits, exits with pc set, memory through the
// page tables and the slow paths, exceptions and status-register writes.
#pragma once

#include <cstdint>
#include <vector>

#include "exec/native_entry.h"

// Addresses in the program that the routines serve or store.
constexpr uint32_t program_start = 0x400;
constexpr uint32_t program_fill = 0x410;         // the fill loop's head
constexpr uint32_t program_after_arith = 0x41C;  // return address of the JSR
constexpr uint32_t program_after_divide = 0x428; // stacked by the zero divide
constexpr uint32_t program_wait = 0x42C;         // BRA.S *, next after ANDI to SR
constexpr uint32_t program_resume = 0x42E;       // where the level-1 handler returns
constexpr uint32_t program_final_stop = 0x43C;   // STOP, left to the interpreter
constexpr uint32_t program_arith = 0x500;
constexpr uint32_t program_bcd_loop = 0x532;
constexpr uint32_t program_zero_divide = 0x600; // vector 5
constexpr uint32_t program_level1 = 0x700;      // vector 25

// Entries start, fill, after_arith, after_divide, wait, resume.
void main_routine();
// Deliberately wrong forms of it, for verify mode to catch.
void main_routine_high_word_first(); // MOVE.L D3,-(A1) writes the high word first
void main_routine_wrong_carry();     // ADD.L D1,D1 sets X and C
void main_routine_x_alone();         // ADD.L D1,D1 sets X, C stays right
void main_routine_c_alone();         // ADD.L D1,D1 sets C, X stays right
void main_routine_late_cycles();     // counts 500 cycles more after its last device access

// Entries arith and bcd_loop.
void arith_routine();
void arith_routine_c_alone(); // its last MOVEQ sets C, X stays right
void zero_divide_routine();
void level1_routine();

// The rows of the program's entry table (program_entry_table.cpp), with `main`
// serving the main entries.
std::vector<native_entry> program_entry_table(void (*main)() = main_routine);
