// Two banks of 4,096 palette words, each converted to a ready pixel on write.
#pragma once

#include <cstdint>

extern uint16_t palette_ram[2][4096];
extern uint32_t palette_bgra[2][4096];
extern int32_t palette_bank;

uint16_t palette_read(uint32_t address);
void palette_write(uint32_t address, uint16_t value);
void set_palette_bank(int32_t bank);
uint32_t palette_color_to_argb(uint16_t word);
