// The constant record of the one game the build carries.
#pragma once

#include <cstdint>

struct rom_load_entry {
    const char* file_name; // null ends the list
    uint32_t file_offset;
    uint32_t image_offset;
    uint32_t length;
    uint32_t swap_bytes;
};

struct sprite_rom_pair {
    const char* even_file; // null ends the list
    const char* odd_file;
};

struct game_descriptor {
    const char* short_name;
    const char* title;
    uint32_t program_rom_size;
    rom_load_entry program_roms[8];
    uint32_t sprite_rom_size;
    sprite_rom_pair sprite_rom_pairs[8];
    const char* fix_rom;
    const char* sound_program_rom;
    const char* sample_roms[8];
    uint32_t fix_bank_type;
};
