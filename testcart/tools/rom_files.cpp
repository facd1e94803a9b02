/*
 * Lays the assembled programs and the generated graphics, sound and zoom data out as ROM files of
 * fixed size. Programs are padded first and byte-swapped second where their ROM needs it, then
 * written. Sizes are checked just before each file is written, so an oversized program throws
 * after earlier files are already on disk.
 */
#include "testcart/tools/rom_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "testcart/tools/fix_art.h"
#include "testcart/tools/scene_layout.h"
#include "testcart/tools/sound_data.h"
#include "testcart/tools/sound_layout.h"
#include "testcart/tools/sprite_art.h"
#include "testcart/tools/zoom_table.h"

namespace testcart {

std::vector<uint8_t> read_binary(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_binary(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> swap_words(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    // An odd last byte has no partner and stays put: 12 34 56 becomes 34 12 56.
    for (size_t j = 0; j + 1 < out.size(); j += 2) std::swap(out[j], out[j + 1]);
    return out;
}

// A length equal to size passes unchanged; what only names the culprit in the error.
std::vector<uint8_t> padded(std::span<const uint8_t> bytes, size_t size, uint8_t fill, const char* what) {
    if (bytes.size() > size)
        throw std::runtime_error(std::string(what) + " is " + std::to_string(bytes.size()) +
                                 " bytes, more than its ROM holds (" + std::to_string(size) + ")");
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    out.resize(size, fill);
    return out;
}

void write_rom_set(const std::filesystem::path& dir, const program_binaries& programs) {
    std::filesystem::create_directories(dir);
    // Unused program ROM reads as erased EPROM.
    constexpr uint8_t erased = 0xFF;

    // Padding comes before the swap so that an odd-length program's last byte pairs with a fill
    // byte and moves like the rest.
    write_binary(dir / "563-p1.p1", swap_words(padded(programs.cart, p1_bytes, erased, "cartridge program")));
    // Bank 0 is padded to its full size so that bank 1 starts at exactly bank_bytes in the joined
    // file.
    std::vector<uint8_t> banks = padded(programs.bank0, bank_bytes, erased, "bank 0");
    const auto bank1 = padded(programs.bank1, bank_bytes, erased, "bank 1");
    banks.insert(banks.end(), bank1.begin(), bank1.end());
    write_binary(dir / "563-p2.sp2", swap_words(banks));

    const auto sprites = build_sprite_image();
    const size_t pair_bytes = 2 * sprite_file_bytes;
    // Each pair's slice becomes two files numbered from 1: pair 1 starts at 0x400000 in the image
    // and gives c3 and c4.
    for (int p = 0; p < sprite_pair_count; ++p) {
        std::vector<uint8_t> even, odd;
        split_interleaved(std::span(sprites).subspan(p * pair_bytes, pair_bytes), even, odd);
        write_binary(dir / ("563-c" + std::to_string(2 * p + 1) + ".c" + std::to_string(2 * p + 1)), even);
        write_binary(dir / ("563-c" + std::to_string(2 * p + 2) + ".c" + std::to_string(2 * p + 2)), odd);
    }

    write_binary(dir / "563-s1.s1", build_fix_rom(fix_style::cartridge));
    // The tune table sits in a bank above the program, reached through a bank window.
    std::vector<uint8_t> m1 = padded(programs.cart_sound, tune_rom_offset, 0, "cartridge sound program");
    // The program was padded to tune_rom_offset, so appending puts the table exactly there; the
    // next padding throws if the two together outgrow the ROM.
    const auto tune = build_tune_table();
    m1.insert(m1.end(), tune.begin(), tune.end());
    write_binary(dir / "563-m1.m1", padded(m1, sound_rom_bytes, 0, "cartridge sound program and tune"));
    const auto samples = build_sample_roms();
    for (int v = 1; v <= sample_rom_count; ++v)
        write_binary(dir / ("563-v" + std::to_string(v) + ".v" + std::to_string(v)), samples[v - 1]);

    write_binary(dir / "vtsys-e.rom",
                 swap_words(padded(programs.system, system_rom_bytes, erased, "system program")));
    write_binary(dir / "vttext.rom", build_fix_rom(fix_style::system));
    // Sound programs are stored unswapped and filled with 0, unlike the cartridge and system
    // programs.
    write_binary(dir / "vtsnd.rom",
                 padded(programs.system_sound, sound_rom_bytes, 0, "system sound program"));
    write_binary(dir / "vtzoom.rom", build_zoom_table());
}

} // namespace testcart
