// Scripted input: which buttons are held in which frames.
#pragma once

#include <cstdint>

#include "machine/input_state.h"

struct script_item {
    int32_t first_frame;
    int32_t last_frame;
    input_state input;
};

extern script_item* script_items;
extern uint64_t script_item_count;

int load_input_script(const char* path);
// ORs every item whose range holds the frame into the state (never select2).
void apply_input_script(int64_t frame, input_state* state);
