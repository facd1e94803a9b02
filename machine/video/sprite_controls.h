// The chain state of the sprites whose column has a height, as the walk over
// all 381 control words leaves it: kept between lines and rebuilt only when
// a sprite control word changes, so that a line examines only those sprites.
#pragma once

#include <cstdint>

struct sprite_control {
    uint16_t map;   // first VRAM word of the sprite's tile map: sprite x 64
    uint16_t zoom;  // first byte of the vertical shrink's zoom table row: vs x 256
    uint16_t x;     // after the chain, 0-511
    uint16_t top;   // first line, 0-511
    uint16_t lines; // lines covered from top: min(height, 32) x 16
    uint8_t height; // tiles, 1-63; above 32 the column loops
    uint8_t vs;
    uint8_t hs;
    uint8_t parked; // x 320-496: counts toward the limit but is not drawn
};

constexpr int sprites_per_line = 96;

// The sprites that may cover a line, in sprite order: all that do, and a few
// near the line that do not.
struct sprite_candidates {
    const sprite_control* const* controls;
    int count;
};

sprite_candidates sprite_candidates_for_line(int line);
