/*
 * Builds an idle 68000 program as words and writes a system ROM beside zero-filled files. Words
 * stay in CPU order until write_minimal_rom_set splits them into swapped bytes for write_file. A
 * file that cannot be opened is skipped without a report, so the directory has to exist
 * beforehand.
 */
#include "tests/runtime/minimal_rom_set.h"

#include <cstdio>

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    // An empty vector still leaves an empty file; its data pointer may be null, so fwrite is
    // passed over.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint16_t> idle_system_program() {
    std::vector<uint16_t> rom(0x600 / 2, 0);
    auto put_long = [&](uint32_t offset, uint32_t value) {
        rom[offset / 2] = static_cast<uint16_t>(value >> 16);
        rom[offset / 2 + 1] = static_cast<uint16_t>(value);
    };
    put_long(0x00, 0x0010F300); // supervisor stack in work RAM
    put_long(0x04, 0x00C00400); // reset entry
    // The autovectors of interrupt levels 1 to 3, at 0x64 to 0x6C, share one handler.
    for (uint32_t vector = 25; vector <= 27; ++vector) put_long(vector * 4, 0x00C00500);
    // Interrupt mask 0 lets any level end the STOP. The branch at 0x40E counts from 0x410, and 12
    // back is 0x404, the watchdog write, so sr is loaded there only once.
    const uint16_t reset[] = {
        0x46FC, 0x2000,                 // move.w #$2000, sr
        0x13C0, 0x0030, 0x0001,         // loop: move.b d0, $300001 (watchdog)
        0x4E72, 0x2000,                 // stop #$2000
        0x60F4,                         // bra loop
    };
    for (size_t i = 0; i < sizeof reset / sizeof reset[0]; ++i) rom[0x400 / 2 + i] = reset[i];
    const uint16_t handler[] = {
        0x33FC, 0x0007, 0x003C, 0x000C, // move.w #7, $3C000C (acknowledge all)
        0x4E73,                         // rte
    };
    for (size_t i = 0; i < sizeof handler / sizeof handler[0]; ++i) rom[0x500 / 2 + i] = handler[i];
    return rom;
}

void write_minimal_rom_set(const std::string& directory, const std::vector<uint16_t>& system_program) {
    const auto d = directory + "/";
    // System program: 128 KB, stored with the bytes of each word swapped.
    std::vector<uint8_t> system(0x20000, 0xFF);
    // 0x46FC is stored as FC 46. The image has room for 0x10000 words, and bytes past the program
    // stay 0xFF.
    for (size_t i = 0; i < system_program.size(); ++i) {
        system[2 * i] = static_cast<uint8_t>(system_program[i]);
        system[2 * i + 1] = static_cast<uint8_t>(system_program[i] >> 8);
    }
    write_file(d + "vtsys-e.rom", system);
    write_file(d + "vttext.rom", std::vector<uint8_t>(0x20000, 0));
    write_file(d + "vtsnd.rom", std::vector<uint8_t>(0x20000, 0));
    write_file(d + "vtzoom.rom", std::vector<uint8_t>(0x10000, 0));
    write_file(d + "563-p1.p1", std::vector<uint8_t>(0x100000, 0));
    write_file(d + "563-p2.sp2", std::vector<uint8_t>(0x200000, 0));
    // The braces list contents, not a size and a fill value: two zero bytes per file.
    for (int i = 1; i <= 8; ++i) write_file(d + "563-c" + std::to_string(i) + ".c" + std::to_string(i), {0, 0});
    write_file(d + "563-s1.s1", std::vector<uint8_t>(0x20000, 0));
    write_file(d + "563-m1.m1", std::vector<uint8_t>(0x10, 0));
    for (int i = 1; i <= 3; ++i) write_file(d + "563-v" + std::to_string(i) + ".v" + std::to_string(i), {0});
}
