#include <cstdio>
#include <cstdlib>

#include "host/rom_loading.h"

namespace {

constexpr uint64_t system_rom_size = 0x20000;  // the part of the system program the map uses
constexpr uint64_t system_text_min = 0x20000;  // 4,096 system fix tiles
constexpr uint64_t system_sound_min = 0x20000; // the Z80 reads it modulo 128 KB
constexpr uint64_t zoom_min = 0x10000;         // the zoom table

// The consumers read fixed prefixes of these files without checking.
bool big_enough(const uint64_t size, const uint64_t minimum, const char* directory, const char* name) {
    if (size >= minimum) return true;
    std::fprintf(stderr, "error: %s is too small\n", rom_file_path(directory, name).c_str());
    return false;
}

} // namespace

void free_rom_set(rom_set* set) {
    std::free(set->program);
    std::free(set->system_rom);
    std::free(set->system_text);
    std::free(set->system_sound);
    std::free(set->zoom);
    std::free(set->sprites);
    std::free(set->fix);
    std::free(set->sound_program);
    for (uint8_t* sample : set->samples) std::free(sample);
    *set = rom_set{};
}

std::vector<std::string> rom_set_paths(const char* rom_path, const char* bios_path, const char* bios_file,
                                       const game_descriptor* descriptor) {
    std::vector<std::string> paths;
    for (const rom_load_entry& row : descriptor->program_roms) {
        if (!row.file_name) break;
        paths.push_back(rom_file_path(rom_path, row.file_name));
    }
    for (const char* name : {bios_file, system_text_rom_file, system_sound_rom_file, zoom_rom_file})
        paths.push_back(rom_file_path(bios_path, name));
    for (const sprite_rom_pair& pair : descriptor->sprite_rom_pairs) {
        if (!pair.even_file) break;
        paths.push_back(rom_file_path(rom_path, pair.even_file));
        if (pair.odd_file) paths.push_back(rom_file_path(rom_path, pair.odd_file));
    }
    paths.push_back(rom_file_path(rom_path, descriptor->fix_rom));
    paths.push_back(rom_file_path(rom_path, descriptor->sound_program_rom));
    for (const char* name : descriptor->sample_roms) {
        if (!name) break;
        paths.push_back(rom_file_path(rom_path, name));
    }
    return paths;
}

int load_rom_set(const char* rom_path, const char* bios_path, const char* bios_file,
                 const game_descriptor* descriptor, rom_set* out) {
    rom_set set{};
    // Every load is attempted before any is checked. The program image and the
    // sprite pairs stop at their first missing file; the other files each
    // name theirs.
    const uint64_t memory_failures = rom_memory_failures;
    set.program = load_program_roms(rom_path, descriptor);
    set.system_rom = load_file(bios_path, bios_file, &set.system_rom_size);
    set.system_text = load_file(bios_path, system_text_rom_file, &set.system_text_size);
    set.system_sound = load_file(bios_path, system_sound_rom_file, &set.system_sound_size);
    set.zoom = load_file(bios_path, zoom_rom_file, &set.zoom_size);
    set.sprites = load_sprite_roms(rom_path, descriptor);
    set.fix = load_file(rom_path, descriptor->fix_rom, &set.fix_size);
    set.sound_program = load_file(rom_path, descriptor->sound_program_rom, &set.sound_program_size);

    if (!set.program || !set.system_rom || !set.system_text || !set.system_sound || !set.zoom ||
        !set.sprites || !set.fix || !set.sound_program) {
        // Out of memory has its own line and says nothing of the files: the
        // set may be complete, so the missing-files hint would mislead.
        if (rom_memory_failures == memory_failures)
            std::fprintf(stderr, "error: missing ROM files; see docs/running.md for the expected set\n");
        free_rom_set(&set);
        return -1;
    }
    // Every file too small is named, in the order of the loads.
    bool sizes_ok = set.system_rom_size >= system_rom_size;
    if (!sizes_ok) std::fprintf(stderr, "error: %s is not a 128 KB system ROM\n", bios_file);
    sizes_ok = big_enough(set.system_text_size, system_text_min, bios_path, system_text_rom_file) && sizes_ok;
    sizes_ok =
        big_enough(set.system_sound_size, system_sound_min, bios_path, system_sound_rom_file) && sizes_ok;
    sizes_ok = big_enough(set.zoom_size, zoom_min, bios_path, zoom_rom_file) && sizes_ok;
    sizes_ok = big_enough(set.sound_program_size, 1, rom_path, descriptor->sound_program_rom) && sizes_ok;
    if (!sizes_ok) {
        free_rom_set(&set);
        return -1;
    }
    // The map reads the system program in 68000 byte order; only its first 128 KB are used.
    swap_bytes16(set.system_rom, system_rom_size);

    for (const char* name : descriptor->sample_roms) {
        if (!name) break;
        const int32_t index = set.sample_count;
        set.samples[index] = load_file(rom_path, name, &set.sample_sizes[index]);
        if (!set.samples[index]) {
            free_rom_set(&set);
            return -1;
        }
        set.sample_count = index + 1;
    }
    *out = set;
    return 0;
}
