#include "generated/game_data.h"

// No routines have been translated into this build: the whole game runs in the
// interpreter. The table keeps one unused row because C++ has no empty arrays.
const native_entry entry_table[1] = {};
const uint64_t entry_count = 0;
