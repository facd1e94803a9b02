#include "exec/verify_capture.h"

#include <cstdlib>
#include <cstring>

int32_t verify_capture_active;
uint8_t* saved_read_pages[256];
uint8_t* saved_write_pages[256];
bus_access* access_log;
uint64_t access_log_count;
uint64_t access_log_capacity;

// Emptying the live tables sends every access of the block to the slow paths,
// which serve it from the saved tables and log it.
void verify_capture_begin() {
    std::memcpy(saved_read_pages, cpu_state.read_pages, sizeof saved_read_pages);
    std::memcpy(saved_write_pages, cpu_state.write_pages, sizeof saved_write_pages);
    std::memset(cpu_state.read_pages, 0, sizeof cpu_state.read_pages);
    std::memset(cpu_state.write_pages, 0, sizeof cpu_state.write_pages);
    access_log_count = 0;
    verify_capture_active = 1;
}

// The saved tables carry any map switch the block made.
uint64_t verify_capture_end(bus_access** log) {
    verify_capture_active = 0;
    std::memcpy(cpu_state.read_pages, saved_read_pages, sizeof saved_read_pages);
    std::memcpy(cpu_state.write_pages, saved_write_pages, sizeof saved_write_pages);
    if (log) *log = access_log;
    return access_log_count;
}

// When the log cannot grow the record is dropped: the replay then finds an
// access the native run did not log and reports the block.
void access_log_append(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value) {
    if (access_log_count == access_log_capacity) {
        const uint64_t capacity = access_log_capacity ? access_log_capacity * 2 : 4096;
        void* grown = std::realloc(access_log, capacity * sizeof(bus_access));
        if (!grown) return;
        access_log = static_cast<bus_access*>(grown);
        access_log_capacity = capacity;
    }
    access_log[access_log_count++] = bus_access{is_write, size, address, value};
}
