// The entry points at which the interpreter had to take over in the code
// areas, merged into a text file for the translator's next run.
#include <cstdio>
#include <cstdlib>

#include "exec/dispatch.h"
#include "exec/run_statistics.h"

uint32_t missed_entries[missed_entry_capacity];
uint64_t missed_entry_count;

namespace {

// Bit n for slot n of the low table, 0x80000 + n of the banked table,
// 0x100000 + n of the system table.
uint32_t slot_bit(const native_routine* slot) {
    if (slot >= native_table_low && slot < native_table_low + native_low_slots)
        return static_cast<uint32_t>(slot - native_table_low);
    if (slot >= native_table_banked && slot < native_table_banked + native_banked_slots)
        return native_low_slots + static_cast<uint32_t>(slot - native_table_banked);
    return native_low_slots + native_banked_slots + static_cast<uint32_t>(slot - native_table_system);
}

struct address_list {
    uint32_t* values;
    size_t count;
    size_t room;
};

bool list_append(address_list& list, uint32_t value) {
    if (list.count == list.room) {
        const size_t room = list.room * 2;
        void* grown = std::realloc(list.values, room * sizeof(uint32_t));
        if (!grown) return false;
        list.values = static_cast<uint32_t*>(grown);
        list.room = room;
    }
    list.values[list.count++] = value;
    return true;
}

// Lines that do not begin with a number are skipped; a line longer than 63
// characters is read in 63-character pieces.
bool read_listed_entries(const char* path, address_list& list) {
    FILE* file = std::fopen(path, "r");
    if (!file) return true;
    char line[64];
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, file)) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(line, &end, 16);
        if (end == line) continue;
        ok = list_append(list, static_cast<uint32_t>(value));
    }
    std::fclose(file);
    return ok;
}

} // namespace

// An address is recorded whether or not its slot holds a routine; one
// without a slot (RAM, I/O, ...) never is.
void record_missed_entry(uint32_t address) {
    const native_routine* slot = native_slot_for(address);
    if (!slot) return;
    const uint32_t bit = slot_bit(slot);
    uint8_t& byte = missed_entry_bits[bit / 8];
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if (byte & mask) return;
    byte |= mask;
    if (missed_entry_count < missed_entry_capacity) missed_entries[missed_entry_count++] = address & 0xFFFFFE;
}

int compare_u32(const void* a, const void* b) {
    const uint32_t x = *static_cast<const uint32_t*>(a);
    const uint32_t y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// When the values cannot be held in memory, the file is left as it was.
int write_missed_entries(const char* path) {
    address_list list{nullptr, 0, static_cast<size_t>(missed_entry_count) + 4096};
    list.values = static_cast<uint32_t*>(std::malloc(list.room * sizeof(uint32_t)));
    if (!list.values) return -1;
    bool ok = read_listed_entries(path, list);
    for (uint64_t i = 0; ok && i < missed_entry_count; ++i) ok = list_append(list, missed_entries[i]);
    if (!ok) {
        std::free(list.values);
        return -1;
    }
    std::qsort(list.values, list.count, sizeof(uint32_t), compare_u32);

    FILE* file = std::fopen(path, "w");
    if (!file) {
        std::free(list.values);
        return -1;
    }
    size_t lines = 0;
    for (size_t i = 0; i < list.count; ++i) {
        if (i > 0 && list.values[i] == list.values[i - 1]) continue;
        std::fprintf(file, "%06X\n", list.values[i]);
        lines += 1;
    }
    std::fclose(file);
    std::free(list.values);
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n",
                 static_cast<size_t>(missed_entry_count), path, lines);
    return 0;
}
