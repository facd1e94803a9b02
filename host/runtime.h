// The runtime's entry: start-up, frame loop, shutdown.
#pragma once

#include <cstdint>

#include "exec/native_entry.h"
#include "host/game_descriptor.h"

int runtime_main(int argc, char** argv, const game_descriptor* descriptor, const native_entry* entries,
                 uint64_t entry_count);
