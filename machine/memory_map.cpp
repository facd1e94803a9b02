/*
 * Keeps the 24-bit bus as read and write tables of 64 KB pages, where a null entry sends the
 * access to the slow path. Start-up lays out the pages that stay put, then the reset fills in
 * those that depend on the vector, lock and bank state. Later switches store their state and
 * rewrite the entries it affects. The tables point straight into the cartridge and system ROM
 * images, so these must outlive the mapping.
 */
#include "machine/memory_map.h"

#include <cstdio>
#include <cstring>

#include "exec/cpu_state.h"
#include "exec/verify_capture.h"

cart_memory_config cart_config;
uint8_t work_ram[65536];
uint8_t backup_ram[65536];
uint8_t vector_page[65536];
int32_t system_vectors_selected = 1;
int32_t backup_ram_locked = 1;

namespace {

constexpr uint64_t page_size = 0x10000;
constexpr uint64_t fixed_area_size = 0x100000; // the first megabyte is never banked

// Switches write the table in effect: during a verify capture the live tables
// are empty and the real ones are the saved copies.
void point_page_zero() { map_read_pages()[0] = system_vectors_selected ? vector_page : cart_config.program; }

void point_backup_ram_writes() {
    // With the RAM locked or absent the write pages are null, so writes take the slow path, which
    // drops them; the lock does not affect reads.
    uint8_t* page = cart_config.has_backup_ram && !backup_ram_locked ? backup_ram : nullptr;
    uint8_t** write_pages = map_write_pages();
    for (int n = 0xD0; n <= 0xDF; ++n) write_pages[n] = page;
}

} // namespace

int memory_map_check_config(const cart_memory_config& config) {
    // Zero needs its own test because 0 % page_size is 0. memory_map_init relies on both
    // conditions: it takes remainders by the image size and copies a full 64 KB.
    if (config.program_size == 0 || config.program_size % page_size != 0) {
        std::fprintf(stderr, "error: program image size %llu is not a non-zero multiple of 64 KB\n",
                     static_cast<unsigned long long>(config.program_size));
        return -1;
    }
    return 0;
}

void memory_map_init(const cart_memory_config& config) {
    cart_config = config;
    uint8_t** read_pages = cpu_state.read_pages;
    uint8_t** write_pages = cpu_state.write_pages;
    for (int n = 0x20; n <= 0xFF; ++n) read_pages[n] = nullptr;
    for (int n = 0x00; n <= 0x0F; ++n) write_pages[n] = nullptr;
    for (int n = 0x20; n <= 0xFF; ++n) write_pages[n] = nullptr;

    // An image smaller than the fixed megabyte repeats through it.
    const uint64_t fixed_size = config.program_size < fixed_area_size ? config.program_size : fixed_area_size;
    // With a 512 KB image, page 8 gets 0x80000 % 0x80000 = 0, the start again.
    for (uint64_t n = 0; n <= 0x0F; ++n) read_pages[n] = config.program + (n * page_size) % fixed_size;
    for (int n = 0x10; n <= 0x1F; ++n) read_pages[n] = write_pages[n] = work_ram;
    for (int n = 0xC0; n <= 0xCF; ++n) read_pages[n] = config.system_rom + (n & 1) * page_size;
    if (config.has_backup_ram)
        for (int n = 0xD0; n <= 0xDF; ++n) read_pages[n] = backup_ram;

    std::memcpy(vector_page, config.program, sizeof vector_page);
    // This must follow the cartridge copy, whose first 128 bytes it replaces.
    std::memcpy(vector_page, config.system_rom, 128);
    memory_map_reset();
}

void memory_map_reset() {
    cpu_state.bank_offset = 0;
    map_bank_window();
    system_vectors_selected = 1;
    backup_ram_locked = 1;
    point_page_zero();
    point_backup_ram_writes();
}

void select_vector_page(int32_t on) {
    system_vectors_selected = on;
    point_page_zero();
}

void set_backup_ram_lock(int32_t locked) {
    backup_ram_locked = locked;
    point_backup_ram_writes();
}

void map_bank_window() {
    uint8_t** read_pages = map_read_pages();
    const uint64_t size = cart_config.program_size;
    for (uint64_t n = 0x20; n <= 0x2F; ++n) {
        const uint64_t window_offset = (n - 0x20) * page_size;
        if (size <= fixed_area_size) {
            read_pages[n] = cart_config.program + window_offset % size;
        } else {
            // The banked area begins after the first megabyte and wraps at its own size. In a 3 MB
            // image bank 1 starts at image offset 0x200000, while bank 2 gives 0x200000 % 0x200000
            // = 0, the same as bank 0.
            const uint64_t banked = (cpu_state.bank_offset + window_offset) % (size - fixed_area_size);
            read_pages[n] = cart_config.program + fixed_area_size + banked;
        }
    }
}

// The bank register answers in the sixteen highest bytes of the window, at
// any size and alignment, and only when there is more than one bank.
void bank_switch_write(uint32_t address, uint16_t value) {
    if (address < 0x2FFFF0 || address > 0x2FFFFF) return;
    if (cart_config.program_size <= fixed_area_size) return;
    cpu_state.bank_offset = static_cast<uint32_t>(value & 7) << 20;
    map_bank_window();
}
