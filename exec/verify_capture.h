// Capture state of verify mode: while a capture runs, the live page tables are
// empty and the real ones sit here; the slow paths log every access.
#pragma once

#include <cstdint>

#include "exec/cpu_state.h"

struct bus_access {
    uint8_t is_write;
    uint8_t size; // 1 or 2 bytes
    uint32_t address;
    uint32_t value;
};

extern int32_t verify_capture_active;
extern uint8_t* saved_read_pages[256];
extern uint8_t* saved_write_pages[256];
extern bus_access* access_log;
extern uint64_t access_log_count;
extern uint64_t access_log_capacity;

void verify_capture_begin();
uint64_t verify_capture_end(bus_access** log);
void access_log_append(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value);

// The page tables that map switches write: the saved ones during a capture.
inline uint8_t** map_read_pages() { return verify_capture_active ? saved_read_pages : cpu_state.read_pages; }
inline uint8_t** map_write_pages() {
    return verify_capture_active ? saved_write_pages : cpu_state.write_pages;
}
