// The entry table of routine_program.s in the generated form: the table that
// the program's test build hands to the runtime, and the rows that the
// routine tests register.
#include "generated/game_data.h"
#include "tests/generated/program_routines.h"

const native_entry entry_table[] = {
    {program_start, 0, main_routine},
    {program_fill, 0, main_routine},
    {program_after_arith, 0, main_routine},
    {program_after_divide, 0, main_routine},
    {program_wait, 0, main_routine},
    {program_resume, 0, main_routine},
    {program_arith, 0, arith_routine},
    {program_bcd_loop, 0, arith_routine},
    {program_zero_divide, 0, zero_divide_routine},
    {program_level1, 0, level1_routine},
};
const uint64_t entry_count = sizeof entry_table / sizeof entry_table[0];
