// A table whose one routine is wrong on purpose (its ADD.L sets X and C), for
// verify mode to report through the whole program; the rest of the program
// runs in the interpreter.
#include "generated/game_data.h"
#include "tests/generated/program_routines.h"

const native_entry entry_table[] = {{program_start, 0, main_routine_wrong_carry}};
const uint64_t entry_count = 1;
