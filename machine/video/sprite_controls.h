// The chain state of the sprites whose column has a height, as the walk over
// all 381 control words leaves it: kept between lines and rebuilt only when
// a sprite control word changes, so that a line examines only those sprites.
#pragma once

#include <cstdint>

struct sprite_control {
    uint16_t sprite;
    uint16_t x;     // after the chain, 0-511
    uint16_t top;   // first line, 0-511
    uint16_t lines; // lines covered from top: min(height, 32) x 16
    uint8_t height; // tiles, 1-63; above 32 the column loops
    uint8_t vs;
    uint8_t hs;
    uint8_t parked; // x 320-496: counts toward the limit but is not drawn
};

// A sprite that covers a line: its control and line - top, modulo 512.
struct sprite_cover {
    const sprite_control* control;
    uint32_t d;
};

constexpr int sprites_per_line = 96;

// The first 96 sprites that cover the line, in sprite order.
int sprite_find_covering(int line, sprite_cover* covers);
