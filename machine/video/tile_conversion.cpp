// Start-up decoding of the planar sprite and fix tile ROMs into one colour
// index a byte, the fix-layer source switch and the zoom table copy.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "machine/video/palette.h"
#include "machine/video/tiles.h"

uint8_t* sprite_pixels;
uint32_t sprite_tile_mask;
uint64_t sprite_tile_count;
uint8_t* fix_pixels_cart;
uint64_t fix_tile_count;
uint8_t* fix_pixels_system;
int32_t fix_bank_type;
int32_t fix_banking;
int32_t fix_from_system_rom = 1;
uint8_t zoom_table[65536];

namespace {

constexpr uint64_t fix_source_bytes = 32;
constexpr uint64_t fix_tile_bytes = 64;
constexpr uint64_t sprite_source_bytes = 128;
constexpr uint64_t sprite_tile_bytes = 256;
constexpr uint64_t system_fix_rom_bytes = 131072;

// Bit k of a plane byte goes to byte k (pixel k) of the result, as bit 0.
constexpr std::array<uint64_t, 256> make_plane_spread() {
    std::array<uint64_t, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int k = 0; k < 8; ++k)
            if (value & (1 << k)) table[value] |= uint64_t{1} << (8 * k);
    return table;
}

constexpr std::array<uint64_t, 256> plane_spread = make_plane_spread();

// Eight pixels from the four plane bytes of a sprite half-row: the bytes
// carry colour bits 0, 2, 1 and 3 in that order.
void decode_sprite_half(const uint8_t* planes, uint8_t* out) {
    uint64_t pixels = plane_spread[planes[0]] | plane_spread[planes[2]] << 1 | plane_spread[planes[1]] << 2 |
                      plane_spread[planes[3]] << 3;
    // Byte k of the value is pixel k.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &pixels, sizeof pixels);
    } else {
        for (int k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>(pixels >> (8 * k));
    }
}

bool sprite_source_blank(const uint8_t* src) {
    uint64_t any = 0;
    for (uint64_t i = 0; i < sprite_source_bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, src + i, sizeof word);
        any |= word;
    }
    return any == 0;
}

// Zeroed, so that blank tiles need no writing: the pages behind an empty
// stretch of a large sprite image are then never touched. Null when the
// count of tiles does not fit in memory; calloc checks the product.
uint8_t* allocate_tiles(uint64_t count, uint64_t tile_bytes) {
    if (count > SIZE_MAX) return nullptr;
    // No tiles still get a distinct pointer so that it can be freed.
    return static_cast<uint8_t*>(std::calloc(count ? static_cast<size_t>(count) : 1, tile_bytes));
}

// A large sprite set is read at random, a tile row per sprite and line: on
// 2 MB pages its addresses stay within the TLB. Only the whole 2 MB pages
// inside the buffer are asked for; an untouched one still costs nothing.
void prefer_huge_pages(void* buffer, uint64_t bytes) {
    constexpr uintptr_t huge_page = uintptr_t{2} << 20;
    uintptr_t first = (reinterpret_cast<uintptr_t>(buffer) + huge_page - 1) & ~(huge_page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(huge_page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// Tiles that do not fit: none are kept and the start-up ends.
int out_of_memory(const char* what) {
    std::fprintf(stderr, "error: out of memory converting %s\n", what);
    video_free();
    return -1;
}

} // namespace

void set_fix_source(int32_t on) { fix_from_system_rom = on; }

uint8_t* convert_fix_tiles(const uint8_t* data, uint64_t size) {
    uint64_t count = size / fix_source_bytes;
    uint8_t* out = allocate_tiles(count, fix_tile_bytes);
    if (!out) return nullptr;
    // Two pixels a byte, low nibble left; each row takes one byte of each
    // of the four 8-byte columns of the source tile.
    static constexpr int pair_source[4] = {16, 24, 0, 8};
    for (uint64_t t = 0; t < count; ++t) {
        const uint8_t* src = data + t * fix_source_bytes;
        uint8_t* dst = out + t * fix_tile_bytes;
        for (int r = 0; r < 8; ++r) {
            for (int pair = 0; pair < 4; ++pair) {
                uint8_t byte = src[pair_source[pair] + r];
                dst[r * 8 + pair * 2] = byte & 0xF;
                dst[r * 8 + pair * 2 + 1] = byte >> 4;
            }
        }
    }
    return out;
}

int convert_sprite_tiles(const uint8_t* data, uint64_t size) {
    uint64_t count = size / sprite_source_bytes;
    std::free(sprite_pixels);
    sprite_pixels = allocate_tiles(count, sprite_tile_bytes);
    if (!sprite_pixels) {
        sprite_tile_count = 0;
        sprite_tile_mask = 0;
        return -1;
    }
    prefer_huge_pages(sprite_pixels, count * sprite_tile_bytes);
    for (uint64_t t = 0; t < count; ++t) {
        const uint8_t* src = data + t * sprite_source_bytes;
        if (sprite_source_blank(src)) continue;
        uint8_t* dst = sprite_pixels + t * sprite_tile_bytes;
        // The left half of a row sits in the second 64 bytes of the tile.
        for (int r = 0; r < 16; ++r) {
            decode_sprite_half(src + 64 + 4 * r, dst + r * 16);
            decode_sprite_half(src + 4 * r, dst + r * 16 + 8);
        }
    }
    sprite_tile_count = count;
    uint64_t mask_span = 1;
    while (mask_span < count) mask_span *= 2;
    sprite_tile_mask = static_cast<uint32_t>(mask_span - 1);
    return 0;
}

int video_init(const uint8_t* sprite_image, uint64_t sprite_size, const uint8_t* fix_rom, uint64_t fix_size,
               const uint8_t* system_text, const uint8_t* zoom, int32_t bank_type) {
    if (convert_sprite_tiles(sprite_image, sprite_size) != 0) return out_of_memory("the sprite tiles");
    fix_pixels_cart = convert_fix_tiles(fix_rom, fix_size);
    if (!fix_pixels_cart) return out_of_memory("the fix tiles");
    fix_pixels_system = convert_fix_tiles(system_text, system_fix_rom_bytes);
    if (!fix_pixels_system) return out_of_memory("the system fix tiles");
    fix_tile_count = fix_size / fix_source_bytes;
    fix_bank_type = bank_type;
    fix_banking = (bank_type != 0 && fix_size > system_fix_rom_bytes) ? 1 : 0;
    std::memcpy(zoom_table, zoom, sizeof zoom_table);
    // The conversion of the word 0, which every palette word holds at start.
    uint32_t word_zero_color = palette_color_to_argb(0);
    for (auto& bank : palette_bgra)
        for (uint32_t& color : bank) color = word_zero_color;
    return 0;
}

void video_free() {
    std::free(sprite_pixels);
    std::free(fix_pixels_cart);
    std::free(fix_pixels_system);
    sprite_pixels = nullptr;
    fix_pixels_cart = nullptr;
    fix_pixels_system = nullptr;
}
