// Data generated with the translated routines.
#pragma once

#include <cstdint>

#include "exec/native_entry.h"
#include "host/game_descriptor.h"

extern const game_descriptor tarrow_descriptor;
extern const native_entry entry_table[];
extern const uint64_t entry_count;
