/*
 * Starts the shared runtime with this game's descriptor and entry table.
 */
#include "generated/game_data.h"
#include "host/runtime.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, &tarrow_descriptor, entry_table, entry_count);
}
