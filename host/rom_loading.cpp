#include "host/rom_loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

uint64_t rom_memory_failures = 0;

namespace {

// Sizes are signed 32-bit counts downstream, so a file must stay under 2 GiB.
constexpr int64_t max_file_size = int64_t{1} << 31;

// Opened without waiting for a writer, so that a FIFO is refused rather than
// waited on; null after an "error: " line naming the path.
FILE* open_regular_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    // A directory opens; reading it would fail later with a bogus size.
    if (fd < 0 || fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (fd >= 0) close(fd);
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return nullptr;
    }
    // A FIFO or a device has no size to read and may never end.
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        std::fprintf(stderr, "error: %s is not a regular file\n", path);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        std::fprintf(stderr, "error: out of memory loading %s\n", path);
        ++rom_memory_failures;
    }
    return file;
}

// Fails (null) after an "error: " line naming the path.
uint8_t* read_whole_file(const char* path, uint64_t* out_size) {
    FILE* file = open_regular_file(path);
    if (!file) return nullptr;
    int64_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        std::fprintf(stderr, "error: cannot read %s\n", path);
        return nullptr;
    }
    if (size >= max_file_size) {
        std::fclose(file);
        std::fprintf(stderr, "error: %s is too large\n", path);
        return nullptr;
    }
    // An empty file still gets a buffer of its own, so that null means failure.
    auto* buffer = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (!buffer) {
        std::fclose(file);
        std::fprintf(stderr, "error: out of memory loading %s\n", path);
        ++rom_memory_failures;
        return nullptr;
    }
    const size_t read = std::fread(buffer, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    if (read != static_cast<size_t>(size)) {
        std::free(buffer);
        std::fprintf(stderr, "error: cannot read %s\n", path);
        return nullptr;
    }
    *out_size = static_cast<uint64_t>(size);
    return buffer;
}

uint8_t* allocate_image(uint32_t size, const char* what) {
    auto* image = static_cast<uint8_t*>(std::calloc(size > 0 ? size : 1, 1));
    if (!image) {
        std::fprintf(stderr, "error: out of memory for the %s image\n", what);
        ++rom_memory_failures;
    }
    return image;
}

} // namespace

std::string rom_file_path(const char* directory, const char* name) {
    return std::string(directory) + "/" + name;
}

uint8_t* load_file(const char* directory, const char* name, uint64_t* out_size) {
    return read_whole_file(rom_file_path(directory, name).c_str(), out_size);
}

uint8_t* load_program_roms(const char* directory, const game_descriptor* descriptor) {
    uint8_t* image = allocate_image(descriptor->program_rom_size, "program");
    if (!image) return nullptr;
    for (const rom_load_entry& row : descriptor->program_roms) {
        if (!row.file_name) break;
        uint64_t file_size = 0;
        uint8_t* file = load_file(directory, row.file_name, &file_size);
        if (!file) {
            std::free(image);
            return nullptr;
        }
        // Summed in 64 bits: a 32-bit sum could wrap past the check.
        const uint64_t file_end = uint64_t{row.file_offset} + row.length;
        const uint64_t image_end = uint64_t{row.image_offset} + row.length;
        if (file_end > file_size || image_end > descriptor->program_rom_size) {
            std::fprintf(stderr, "error: %s is smaller than the layout expects\n", row.file_name);
            std::free(file);
            std::free(image);
            return nullptr;
        }
        std::memcpy(image + row.image_offset, file + row.file_offset, row.length);
        if (row.swap_bytes) swap_bytes16(image + row.image_offset, row.length);
        std::free(file);
    }
    return image;
}

uint8_t* load_sprite_roms(const char* directory, const game_descriptor* descriptor) {
    uint8_t* image = allocate_image(descriptor->sprite_rom_size, "sprite");
    if (!image) return nullptr;
    uint64_t fill = 0;
    for (const sprite_rom_pair& pair : descriptor->sprite_rom_pairs) {
        if (!pair.even_file) break;
        uint64_t even_size = 0;
        uint64_t odd_size = 0;
        uint8_t* even = load_file(directory, pair.even_file, &even_size);
        uint8_t* odd = pair.odd_file ? load_file(directory, pair.odd_file, &odd_size) : nullptr;
        const bool fits =
            even && odd && even_size == odd_size && fill + 2 * even_size <= descriptor->sprite_rom_size;
        if (fits) {
            // The even file feeds the even image offsets, its partner the odd ones.
            uint8_t* out = image + fill;
            for (uint64_t j = 0; j < even_size; ++j) {
                out[2 * j] = even[j];
                out[2 * j + 1] = odd[j];
            }
            fill += 2 * even_size;
        }
        std::free(even);
        std::free(odd);
        if (!fits) {
            std::free(image);
            return nullptr;
        }
    }
    return image;
}

void swap_bytes16(uint8_t* buffer, uint64_t length) {
    for (uint64_t j = 0; j + 1 < length; j += 2) {
        const uint8_t first = buffer[j];
        buffer[j] = buffer[j + 1];
        buffer[j + 1] = first;
    }
}
