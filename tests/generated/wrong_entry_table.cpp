// A table whose two routines are wrong on purpose, each in one flag: the main
// routine's ADD.L sets X alone, the subroutine's last MOVEQ sets C alone, for
// verify mode to report through the whole program; the rest of the program
// runs in the interpreter.
#include "generated/game_data.h"
#include "tests/generated/program_routines.h"

const native_entry entry_table[] = {
    {program_start, 0, main_routine_x_alone},
    {program_arith, 0, arith_routine_c_alone},
};
const uint64_t entry_count = 2;
