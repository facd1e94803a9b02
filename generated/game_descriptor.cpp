/*
 * Defines the one constant record that main passes to the runtime to describe this game: its
 * names, sizes and lists of data files.
 */
#include "generated/game_data.h"

const game_descriptor tarrow_descriptor = {
    "tarrow",
    "Tarrowmere Brawl",
    0x300000,
    {
        {"563-p1.p1", 0, 0, 0x100000, 1},
        {"563-p2.sp2", 0, 0x100000, 0x200000, 1},
    },
    0x2000000,
    {
        {"563-c1.c1", "563-c2.c2"},
        {"563-c3.c3", "563-c4.c4"},
        {"563-c5.c5", "563-c6.c6"},
        {"563-c7.c7", "563-c8.c8"},
    },
    "563-s1.s1",
    "563-m1.m1",
    {"563-v1.v1", "563-v2.v2", "563-v3.v3"},
    0,
};
