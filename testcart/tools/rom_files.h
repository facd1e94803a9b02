// The ROM set on disk: file names, sizes, padding and the program ROMs' byte swap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace testcart {

inline constexpr size_t p1_bytes = 0x100000;
inline constexpr size_t bank_bytes = 0x100000; // 563-p2.sp2 holds two banks
inline constexpr size_t system_rom_bytes = 0x20000;
inline constexpr size_t sound_rom_bytes = 0x20000;
inline constexpr size_t sample_rom_bytes = 0x10000;

// Assembled programs, each starting at its load address.
struct program_binaries {
    std::vector<uint8_t> cart;         // 0x000000
    std::vector<uint8_t> bank0;        // 0x200000 with bank 0 selected
    std::vector<uint8_t> bank1;        // 0x200000 with bank 1 selected
    std::vector<uint8_t> system;       // 0xC00000
    std::vector<uint8_t> system_sound; // Z80 0x0000
    std::vector<uint8_t> cart_sound;   // Z80 0x0000
};

std::vector<uint8_t> read_binary(const std::filesystem::path& path);
void write_binary(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// The loader exchanges the bytes of each 16-bit word of the program ROMs, so
// they are stored exchanged.
std::vector<uint8_t> swap_words(std::span<const uint8_t> bytes);

// bytes, then fill up to size; throws when bytes is already longer.
std::vector<uint8_t> padded(std::span<const uint8_t> bytes, size_t size, uint8_t fill, const char* what);

// Writes every file of the game and system ROM sets into dir.
void write_rom_set(const std::filesystem::path& dir, const program_binaries& programs);

} // namespace testcart
