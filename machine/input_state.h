// One frame's controls, active high, in the order the ports latch them.
#pragma once

#include <cstdint>

struct input_state {
    uint8_t p1; // bit 0 up, 1 down, 2 left, 3 right, 4-7 buttons A-D
    uint8_t p2;
    uint8_t start;
    uint8_t start2;
    uint8_t select;
    uint8_t select2;
    uint8_t coin;
    uint8_t coin2;
    uint8_t service;
    uint8_t test;
};
static_assert(sizeof(input_state) == 10);
