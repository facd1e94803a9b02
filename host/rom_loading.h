// ROM files into images: plain files, the program image and the sprite image.
// Every buffer comes from malloc and is released with free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/game_descriptor.h"

// "directory/name", whatever the length of either.
std::string rom_file_path(const char* directory, const char* name);
uint8_t* load_file(const char* directory, const char* name, uint64_t* out_size);
uint8_t* load_program_roms(const char* directory, const game_descriptor* descriptor);
uint8_t* load_sprite_roms(const char* directory, const game_descriptor* descriptor);
void swap_bytes16(uint8_t* buffer, uint64_t length);
// Counts the loaders' "error: out of memory" lines, so that a load that failed
// for want of memory can be told from a missing or wrong file.
extern uint64_t rom_memory_failures;

// Everything the start-up loads, with sizes.
struct rom_set {
    uint8_t* program;
    uint8_t* system_rom;
    uint64_t system_rom_size;
    uint8_t* system_text;
    uint64_t system_text_size;
    uint8_t* system_sound;
    uint64_t system_sound_size;
    uint8_t* zoom;
    uint64_t zoom_size;
    uint8_t* sprites;
    uint8_t* fix;
    uint64_t fix_size;
    uint8_t* sound_program;
    uint64_t sound_program_size;
    uint8_t* samples[8];
    uint64_t sample_sizes[8];
    int32_t sample_count;
};

// The system files read beside the --bios one, from the system ROM directory.
inline constexpr char system_text_rom_file[] = "vttext.rom";
inline constexpr char system_sound_rom_file[] = "vtsnd.rom";
inline constexpr char zoom_rom_file[] = "vtzoom.rom";

// The path of every file that the load step reads, in its order, whether or
// not the file is there.
std::vector<std::string> rom_set_paths(const char* rom_path, const char* bios_path, const char* bios_file,
                                       const game_descriptor* descriptor);

// The start-up's load step with its checks and messages; 0, or -1 after an
// "error: " line (exit code 1).
int load_rom_set(const char* rom_path, const char* bios_path, const char* bios_file,
                 const game_descriptor* descriptor, rom_set* out);
// Frees every image still held and clears the record.
void free_rom_set(rom_set* set);
