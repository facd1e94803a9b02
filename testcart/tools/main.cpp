// testcart_gen: writes the generated assembler sources and the ROM set of the
// test cartridge.
//
//   testcart_gen asm DIR
//   testcart_gen roms DIR CART BANK0 BANK1 SYSTEM SYSTEM_SOUND CART_SOUND
#include <cstdio>
#include <exception>
#include <string_view>

#include "testcart/tools/asm_emit.h"
#include "testcart/tools/rom_files.h"

int main(int argc, char** argv) {
    try {
        const std::string_view mode = argc > 1 ? argv[1] : "";
        if (mode == "asm" && argc == 3) {
            testcart::write_assembler_sources(argv[2]);
            return 0;
        }
        if (mode == "roms" && argc == 9) {
            testcart::program_binaries programs{
                testcart::read_binary(argv[3]), testcart::read_binary(argv[4]),
                testcart::read_binary(argv[5]), testcart::read_binary(argv[6]),
                testcart::read_binary(argv[7]), testcart::read_binary(argv[8]),
            };
            testcart::write_rom_set(argv[2], programs);
            return 0;
        }
        std::fprintf(stderr,
                     "usage: %s asm DIR\n"
                     "       %s roms DIR CART BANK0 BANK1 SYSTEM SYSTEM_SOUND CART_SOUND\n",
                     argv[0], argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
