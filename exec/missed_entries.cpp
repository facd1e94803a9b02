// The entry points at which the interpreter had to take over in the code
// areas, merged into a text file for the translator's next run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
// characters is read in 63-character pieces. Opened without waiting, so that
// a FIFO put in the file's place meanwhile is not waited on.
bool read_listed_entries(const char* path, address_list& list) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat info;
    FILE* file = (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) ? fdopen(fd, "r") : nullptr;
    if (!file) {
        close(fd);
        return true;
    }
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

// The sorted values, each once; false when a write failed.
bool write_sorted_entries(FILE* file, const address_list& list, size_t* lines) {
    for (size_t i = 0; i < list.count; ++i) {
        if (i > 0 && list.values[i] == list.values[i - 1]) continue;
        if (std::fprintf(file, "%06X\n", list.values[i]) < 0) return false;
        *lines += 1;
    }
    return std::fflush(file) == 0 && !std::ferror(file);
}

// A new file beside the old one takes its place only once it is wholly
// written, so a full disk or a lost write leaves the old list as it was. It
// gets the old file's permissions, or a new file's.
bool write_entries_by_rename(const char* target, mode_t mode, const address_list& list, size_t* lines) {
    const size_t length = std::strlen(target);
    char* temporary = static_cast<char*>(std::malloc(length + 8));
    if (!temporary) return false;
    std::memcpy(temporary, target, length);
    std::memcpy(temporary + length, ".XXXXXX", 8);
    const int fd = mkstemp(temporary);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "w");
    bool written =
        file != nullptr && fchmod(fd, mode) == 0 && write_sorted_entries(file, list, lines) && fsync(fd) == 0;
    if (file)
        written = std::fclose(file) == 0 && written;
    else if (fd >= 0)
        close(fd);
    if (written) written = std::rename(temporary, target) == 0;
    if (!written && fd >= 0) unlink(temporary);
    std::free(temporary);
    return written;
}

// The file that a chain of symbolic links names, whether or not it exists,
// so that a dangling link is written through rather than replaced; false for
// a chain that does not end.
bool follow_links(const char* path, std::string* target) {
    constexpr int max_links = 40; // as the system's own limit
    std::string current = path;
    for (int links = 0; links < max_links; ++links) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = current;
            return true;
        }
        char named[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), named, sizeof named);
        if (length < 0 || static_cast<size_t>(length) >= sizeof named) return false;
        // A relative link is read from the link's own directory.
        const size_t slash = current.rfind('/');
        const std::string directory =
            (named[0] == '/' || slash == std::string::npos) ? std::string() : current.substr(0, slash + 1);
        current = directory + std::string(named, static_cast<size_t>(length));
    }
    return false;
}

// A file that could not be written before is not replaced now, nor is a
// directory.
bool replace_listed_entries(const std::string& target, const address_list& list, size_t* lines) {
    struct stat info;
    if (stat(target.c_str(), &info) != 0) {
        const mode_t mask = umask(0);
        umask(mask);
        return write_entries_by_rename(target.c_str(), 0666 & ~mask, list, lines);
    }
    return S_ISREG(info.st_mode) && access(target.c_str(), W_OK) == 0 &&
           write_entries_by_rename(target.c_str(), info.st_mode & 07777, list, lines);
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

// When the values cannot be held in memory or the file cannot be written, the
// file is left as it was and a warning names it; the run goes on. A FIFO or a
// device is left alone: there is no list in it to merge, and writing could wait
// for ever.
int write_missed_entries(const char* path) {
    std::string target;
    if (!follow_links(path, &target)) {
        std::fprintf(stderr, "warning: cannot write the missed-entry list %s\n", path);
        return -1;
    }
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "warning: %s is not a regular file; the missed-entry list was not written\n",
                     path);
        return -1;
    }
    address_list list{nullptr, 0, static_cast<size_t>(missed_entry_count) + 4096};
    list.values = static_cast<uint32_t*>(std::malloc(list.room * sizeof(uint32_t)));
    bool ok = list.values != nullptr && read_listed_entries(target.c_str(), list);
    for (uint64_t i = 0; ok && i < missed_entry_count; ++i) ok = list_append(list, missed_entries[i]);
    size_t lines = 0;
    if (ok) {
        std::qsort(list.values, list.count, sizeof(uint32_t), compare_u32);
        ok = replace_listed_entries(target, list, &lines);
    }
    std::free(list.values);
    if (!ok) {
        std::fprintf(stderr, "warning: cannot write the missed-entry list %s\n", path);
        return -1;
    }
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n",
                 static_cast<size_t>(missed_entry_count), path, lines);
    return 0;
}
