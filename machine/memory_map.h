// The 24-bit bus as two page tables: program ROM, work RAM, bank window,
// system ROM, backup RAM and the vector page.
#pragma once

#include <cstdint>

struct cart_memory_config {
    uint8_t* program;      // program image, 68000 byte order
    uint64_t program_size; // non-zero multiple of 65,536
    uint8_t* system_rom;   // 128 KB, already in 68000 byte order
    int32_t has_backup_ram;
};

extern cart_memory_config cart_config;
extern uint8_t work_ram[65536];
extern uint8_t backup_ram[65536];
extern uint8_t vector_page[65536];
extern int32_t system_vectors_selected;
extern int32_t backup_ram_locked;

// Checks the config the way start-up needs: -1 with an "error: " line when
// program_size is 0 or not a multiple of 65,536.
int memory_map_check_config(const cart_memory_config& config);
void memory_map_init(const cart_memory_config& config);
void memory_map_reset();
void select_vector_page(int32_t on);
void set_backup_ram_lock(int32_t locked);
void bank_switch_write(uint32_t address, uint16_t value);
void map_bank_window();
