// Tile data decoded once from the planar ROM formats, one colour index a byte;
// the fix-layer source switch and the zoom table.
#pragma once

#include <cstdint>

extern uint8_t* sprite_pixels;
extern uint32_t sprite_tile_mask;
extern uint64_t sprite_tile_count;
extern uint8_t* fix_pixels_cart;
extern uint64_t fix_tile_count;
extern uint8_t* fix_pixels_system;
extern int32_t fix_bank_type;
extern int32_t fix_banking;
extern int32_t fix_from_system_rom;
extern uint8_t zoom_table[65536];

void set_fix_source(int32_t on);
// The tile buffers are allocated with std::malloc and released with std::free.
// Null when the tiles do not fit in memory.
uint8_t* convert_fix_tiles(const uint8_t* data, uint64_t size);
// 0, or -1 when the tiles do not fit in memory (no sprite tiles then).
int convert_sprite_tiles(const uint8_t* data, uint64_t size);
// system_text holds at least 131,072 bytes and zoom at least 65,536 (checked
// by start-up). 0, or -1 after an "error: out of memory ..." line, with no
// tile buffer left.
int video_init(const uint8_t* sprite_image, uint64_t sprite_size, const uint8_t* fix_rom, uint64_t fix_size,
               const uint8_t* system_text, const uint8_t* zoom, int32_t bank_type);
void video_free();
