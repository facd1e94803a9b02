// The Z80's memory map with its bank windows, the port decoding, and the
// command / reply latches with the NMI handshake.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/chip_timers.h"
#include "sound/sound_bus.h"
#include "sound/sound_schedule.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Runs n Z80 instructions directly, outside the catch-up.
void step(int n) {
    for (int k = 0; k < n; ++k) zcpu_run_instruction(sound_cpu);
}

// Every read goes through sound_mem_read, so this covers both the fixed area below 0x8000 and the
// four windows at their reset offsets. The loop stops at 0xF800 because RAM starts there.
TEST(sound_bus, reset_windows_show_the_rom_linearly) {
    sound_fixture_roms roms;
    roms.cart = pattern_rom(0x20000);
    sound_start(roms, 0);
    for (uint32_t a = 0; a < 0xF800; ++a) ASSERT_EQ(sound_mem_read(nullptr, uint16_t(a)), roms.cart[a]) << a;
}

// The low two bits of the port pick the window, and the offset is the bank number times that
// window's size. Bank 5 of window 3 (16 KB) gives 0x14000, bank 3 of window 2 (8 KB) gives 0x6000,
// 0x1F of window 1 (4 KB) gives 0x1F000 and 0x21 of window 0 (2 KB) gives 0x10800. The last two
// cases load A and B with different values, so taking the bank from the wrong register shows.
TEST(sound_bus, bank_number_comes_from_a_or_b_by_the_instruction) {
    const struct {
        const char* name;
        std::vector<uint8_t> program;
        int instructions;
        int window;
        uint32_t offset;
        uint16_t probe;
        uint32_t rom_index;
    } cases[] = {
        {"LD A,5; IN A,(0x0B)", {0x3E, 0x05, 0xDB, 0x0B}, 2, 3, 0x14000, 0x8000, 0x14000},
        {"LD BC,0x050B; IN A,(C)", {0x01, 0x0B, 0x05, 0xED, 0x78}, 2, 3, 0x14000, 0x8000, 0x14000},
        {"LD BC,0x030A; IN B,(C)", {0x01, 0x0A, 0x03, 0xED, 0x40}, 2, 2, 0x6000, 0xC000, 0x6000},
        {"LD A,0x21; IN A,(0x08)", {0x3E, 0x21, 0xDB, 0x08}, 2, 0, 0x10800, 0xF7FF, 0x10FFF},
        {"LD A,0x1F; IN A,(0x19)", {0x3E, 0x1F, 0xDB, 0x19}, 2, 1, 0x1F000, 0xEFFF, 0x1FFFF},
        {"LD A,0x0F; IN A,(0x0B): 0x3C000 masked", {0x3E, 0x0F, 0xDB, 0x0B}, 2, 3, 0x3C000, 0x8000, 0x1C000},
        {"LD B,7; LD A,0x22; IN A,(0x0A) uses A",
         {0x06, 0x07, 0x3E, 0x22, 0xDB, 0x0A},
         3,
         2,
         0x44000,
         0xC001,
         0x04001},
        {"LD A,9; LD BC,0x030B; IN C,(C) uses B",
         {0x3E, 0x09, 0x01, 0x0B, 0x03, 0xED, 0x48},
         3,
         3,
         0xC000,
         0x9000,
         0xD000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        sound_fixture_roms roms;
        roms.cart = pattern_rom(0x20000);
        // The program overwrites the first bytes of the pattern. The read at the end is compared
        // with this patched vector, so the expected byte is still right if a window shows that
        // area.
        std::copy(k.program.begin(), k.program.end(), roms.cart.begin());
        sound_start(roms, 0);
        // The count must match the program exactly: the bytes after it are pattern data, and one
        // step more would run them as code.
        step(k.instructions);
        // The stored offset is the unmasked product. Bank 0x0F of window 3 stays 0x3C000 here, and
        // only the read below brings it down to 0x1C000 for a 128 KB ROM.
        EXPECT_EQ(z80_bank_offsets[k.window], k.offset);
        for (int w = 0; w < z80_bank_windows; ++w)
            if (w != k.window) {
                EXPECT_EQ(z80_bank_offsets[w], z80_bank_reset_offsets[w]) << "window " << w;
            }
        EXPECT_EQ(sound_mem_read(nullptr, k.probe), roms.cart[k.rom_index]);
    }
}

// The expected index is the offset masked with size - 1 (at most 18 bits), plus the position in
// the window, modulo the size. With 192 KB the modulo matters: 0x2FFFF passes the mask 0x2FFFF,
// the last byte of window 3 adds 0x3FFF, and 0x33FFE modulo 0x30000 is 0x3FFE. With 512 KB the
// mask is 0x3FFFF, so 0x7C000 becomes 0x3C000.
TEST(sound_bus, window_offsets_are_masked_and_reduced_by_the_rom_size) {
    const struct {
        const char* name;
        uint64_t rom_size;
        int window; // -1: no window changed
        uint32_t offset;
        uint16_t address;
        uint64_t rom_index;
    } cases[] = {
        {"128 KB, bank 0x0F of window 3", 0x20000, 3, 0x3C000, 0x8000, 0x1C000},
        {"192 KB, mask 0x2FFFF", 0x30000, 3, 0x3C000, 0x8000, 0x2C000},
        {"192 KB, sum reduced modulo the size", 0x30000, 3, 0x2FFFF, 0xBFFF, 0x3FFE},
        {"192 KB, fixed area below 0x8000", 0x30000, -1, 0, 0x7FFF, 0x7FFF},
        {"24 KB, fixed area wraps", 0x6000, -1, 0, 0x7000, 0x1000},
        {"24 KB, reset offset of window 3 masked", 0x6000, -1, 0, 0x8123, 0x0123},
        {"24 KB, window 0 at its reset offset", 0x6000, -1, 0, 0xF456, (0x456 + (0xF000 & 0x5FFF)) % 0x6000},
        {"512 KB, the mask stops at 18 bits", 0x80000, 3, 0x7C000, 0x8000, 0x3C000},
        {"1 byte", 1, 2, 0x6000, 0xDFFF, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        sound_fixture_roms roms;
        roms.cart = pattern_rom(k.rom_size);
        sound_start(roms, 0);
        // Writing the offset directly allows values that no bank number produces, such as 0x2FFFF,
        // which is not a multiple of 16 KB. With -1 the reset offsets stay in force.
        if (k.window >= 0) z80_bank_offsets[k.window] = k.offset;
        EXPECT_EQ(sound_mem_read(nullptr, k.address), roms.cart[k.rom_index]);
    }
}

// audio_init receives no size for the system program, so its mask cannot follow the vector's
// length. Offset 0x2C000 is cut to 0xC000 by the 128 KB mask. The pattern bytes at these two
// offsets differ by 2 * 101 = 202, so reading the wrong page fails.
TEST(sound_bus, system_program_is_read_modulo_128_kb_whatever_its_size) {
    sound_fixture_roms roms;
    roms.system = pattern_rom(0x30000);
    sound_start(roms, 1);
    z80_bank_offsets[3] = 0x2C000;
    EXPECT_EQ(sound_mem_read(nullptr, 0x8000), roms.system[0xC000]);
    EXPECT_EQ(sound_mem_read(nullptr, 0x1234), roms.system[0x1234]);
}

TEST(sound_bus, only_ram_takes_writes) {
    sound_fixture_roms roms;
    roms.cart = pattern_rom(0x20000);
    sound_start(roms, 0);
    for (uint16_t address : {0x0000, 0x7FFF, 0x8000, 0xC000, 0xF000, 0xF7FF}) {
        const uint8_t before = sound_mem_read(nullptr, address);
        // The complement differs from the old byte whatever that was, so a write that got through
        // could not go unnoticed.
        sound_mem_write(nullptr, address, uint8_t(~before));
        EXPECT_EQ(sound_mem_read(nullptr, address), before) << std::hex << address;
    }
    // Comparing the whole vector also catches a write that landed at some other ROM offset than
    // the one read back.
    EXPECT_EQ(roms.cart, pattern_rom(0x20000));
    sound_mem_write(nullptr, 0xF800, 0x5C);
    EXPECT_EQ(z80_ram[0], 0x5C);
    EXPECT_EQ(sound_mem_read(nullptr, 0xF800), 0x5C);
    sound_mem_write(nullptr, 0xFFFF, 0xA3);
    EXPECT_EQ(z80_ram[0x7FF], 0xA3);
    EXPECT_EQ(sound_mem_read(nullptr, 0xFFFF), 0xA3);
}

// The observable state of the bus, to see what one port access changed.
struct bus_snapshot {
    // The defaulted comparison covers each member, so snapshot() has to fill every one of them. A
    // field added here without a matching copy there would compare indeterminate values.
    uint8_t command, reply;
    int32_t pending, enabled, line;
    uint32_t offsets[4];
    uint8_t shadow[ym_shadow_size];
    bool operator==(const bus_snapshot&) const = default;
};

bus_snapshot snapshot() {
    bus_snapshot s;
    s.command = sound_command, s.reply = sound_reply;
    s.pending = command_pending, s.enabled = nmi_enabled, s.line = nmi_line;
    std::memcpy(s.offsets, z80_bank_offsets, sizeof s.offsets);
    std::memcpy(s.shadow, ym_shadow, sizeof s.shadow);
    return s;
}

// All 256 port numbers are tried to show that the upper four bits do not matter for reads. The
// expected state starts as a copy of the state before the access, so each case names just what its
// port may change, and any other side effect fails the comparison.
TEST(sound_bus, port_reads_decode_the_low_four_bits) {
    sound_fixture_roms roms;
    for (int port = 0; port < 256; ++port) {
        SCOPED_TRACE(port);
        sound_start(roms, 0);
        sound_command = 0xA7;
        // Setting the mark directly, without sound_command_write, leaves the NMI line low. That is
        // why the port 0 case expects the mark to drop and the line to stay as it was.
        command_pending = 1;
        ym_shadow[ym_shadow_status] = 0x03;
        ym_shadow[ym_shadow_address_a] = 0x12;
        ym_shadow[ym_shadow_part_a + 0x12] = 0x6E;
        // The bank switch looks at the byte two before pc: not IN A,(n), so B is the bank.
        sound_cpu.pc = 0x0100;
        sound_cpu.b = 0x02;
        const bus_snapshot before = snapshot();
        const uint8_t value = sound_port_read(sound_cpu, uint8_t(port));
        bus_snapshot expected = before;
        uint8_t expected_value = 0;
        switch (port & 0x0F) {
        case 0x0: expected_value = 0xA7, expected.pending = 0; break;
        case 0x4: expected_value = 0x03; break;
        case 0x5: expected_value = 0x6E; break;
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB: expected.offsets[port & 3] = 2 * z80_bank_window_sizes[port & 3]; break;
        default: break; // 6 reads the chip (nothing played: 0); the rest read 0
        }
        EXPECT_EQ(value, expected_value);
        EXPECT_TRUE(snapshot() == expected);
    }
}

// Writes differ from reads in that bit 4 matters for port 8: 0x08 enables the NMI and 0x18
// disables it. Enabling with the command already pending must also raise the line, while disabling
// leaves it at 0. The data ports write register 0, the address in force after the start.
TEST(sound_bus, port_writes_decode_the_low_four_bits) {
    sound_fixture_roms roms;
    for (int port = 0; port < 256; ++port) {
        SCOPED_TRACE(port);
        sound_start(roms, 0);
        sound_command = 0xA7;
        sound_reply = 0x11;
        command_pending = 1;
        nmi_enabled = (port & 0x10) ? 1 : 0; // so that port 8 changes it
        const bus_snapshot before = snapshot();
        sound_port_write(sound_cpu, uint8_t(port), 0x3C);
        bus_snapshot expected = before;
        switch (port & 0x0F) {
        case 0x0: expected.command = 0; break; // the pending mark stays
        case 0x4: expected.shadow[ym_shadow_address_a] = 0x3C; break;
        case 0x5: expected.shadow[ym_shadow_part_a + 0] = 0x3C; break;
        case 0x6: expected.shadow[ym_shadow_address_b] = 0x3C; break;
        case 0x7: expected.shadow[ym_shadow_part_b + 0] = 0x3C; break;
        case 0x8:
            expected.enabled = (port & 0x10) ? 0 : 1;
            expected.line = expected.enabled;
            break;
        case 0xC: expected.reply = 0x3C; break;
        default: break;
        }
        EXPECT_TRUE(snapshot() == expected);
    }
}

// The line is high while the NMI is enabled and a command is pending, and nmi_pending is set only
// when the line goes from low to high. No Z80 instruction runs between the steps, so the test
// clears nmi_pending by hand where the Z80 would have accepted the NMI.
TEST(sound_bus, nmi_line_rises_once_per_edge) {
    sound_fixture_roms roms;
    sound_start(roms);
    // Commands while disabled raise nothing; enabling with one pending does.
    sound_command_write(0x01);
    EXPECT_EQ(sound_cpu.nmi_pending, 0);
    EXPECT_EQ(nmi_line, 0);
    sound_port_write(sound_cpu, 0x08, 0);
    EXPECT_EQ(sound_cpu.nmi_pending, 1);
    EXPECT_EQ(nmi_line, 1);
    sound_cpu.nmi_pending = 0;
    sound_command_write(0x02); // line already high: no new edge
    EXPECT_EQ(sound_cpu.nmi_pending, 0);
    EXPECT_EQ(sound_command, 0x02);
    sound_port_write(sound_cpu, 0x18, 0); // disabling lowers the line
    EXPECT_EQ(nmi_line, 0);
    sound_port_write(sound_cpu, 0x08, 0);
    EXPECT_EQ(sound_cpu.nmi_pending, 1) << "enabled again while the command is still pending";
    sound_cpu.nmi_pending = 0;
    // The read drops the pending mark and with it the line, so the next command finds the line low
    // and makes a fresh edge.
    EXPECT_EQ(sound_port_read(sound_cpu, 0x10), 0x02) << "port 0x10 reads like port 0";
    EXPECT_EQ(nmi_line, 0);
    sound_command_write(0x03);
    EXPECT_EQ(sound_cpu.nmi_pending, 1);
}

// The value written, 0x99, is ignored and the latch becomes 0. Because the command remains pending
// the line stays high, and 0x43 replaces the latch without another NMI. Only a read of port 0 ends
// the pending state here.
TEST(sound_bus, port_0_write_clears_the_latch_but_not_the_pending_command) {
    sound_fixture_roms roms;
    sound_start(roms);
    sound_port_write(sound_cpu, 0x08, 0);
    sound_command_write(0x42);
    sound_cpu.nmi_pending = 0;
    sound_port_write(sound_cpu, 0x00, 0x99);
    EXPECT_EQ(sound_command, 0);
    EXPECT_EQ(command_pending, 1);
    EXPECT_EQ(nmi_line, 1);
    sound_command_write(0x43);
    EXPECT_EQ(sound_cpu.nmi_pending, 0) << "still pending: no new edge";
}

// The NMI handler counts its entries at 0xF800; it reads the command (into
// 0xF802) only while 0xF801 is set. The main program enables the NMI once
// 0xF803 is set, then halts.
sound_fixture_roms handshake_program() {
    sound_fixture_roms roms;
    std::vector<uint8_t>& rom = roms.system;
    place(rom, 0x0000, {0xC3, 0x00, 0x01});     // jp 0x0100
    place(rom, 0x0066, {0xF5,                   // push af
                        0x3A, 0x00, 0xF8, 0x3C, // ld a,(0xF800); inc a
                        0x32, 0x00, 0xF8,       // ld (0xF800),a
                        0x3A, 0x01, 0xF8, 0xB7, // ld a,(0xF801); or a
                        0x28, 0x05,             // jr z,done
                        0xDB, 0x00,             // in a,(0x00)
                        0x32, 0x02, 0xF8,       // ld (0xF802),a
                        0xF1, 0xED, 0x45});     // done: pop af; retn
    // With SP at 0 the first push wraps to 0xFFFF and 0xFFFE, the top of RAM, well clear of the
    // counters at 0xF800. The OUT sits at 0x0109 and the HALT at 0x010B, addresses that a test
    // below relies on, so moving this code means changing that test.
    place(rom, 0x0100,
          {0x31, 0x00, 0x00,       // ld sp,0
           0x3A, 0x03, 0xF8, 0xB7, // wait: ld a,(0xF803); or a
           0x28, 0xFA,             // jr z,wait
           0xD3, 0x08,             // out (0x08),a
           0x76, 0x18, 0xFD});     // idle: halt; jr idle
    return roms;
}

// While 0xF801 is 0 the handler counts its entry but leaves the command unread, so the line never
// falls and 0x22 only overwrites 0x11. The RAM counter shows what the handler ran, and
// z80_nmi_entries what the sound side counted; both must say 1.
TEST(sound_bus, two_commands_before_a_read_raise_one_nmi) {
    const sound_fixture_roms roms = handshake_program();
    sound_start(roms);
    z80_ram[3] = 1;
    run_z80_until(1000);
    ASSERT_EQ(nmi_enabled, 1);
    sound_command_write(0x11);
    run_z80_until(2000);
    sound_command_write(0x22);
    run_z80_until(3000);
    EXPECT_EQ(z80_ram[0], 1);
    EXPECT_EQ(z80_nmi_entries, 1);
    EXPECT_EQ(sound_command, 0x22);
    EXPECT_EQ(command_pending, 1);
    // Reading port 0 lets the next command raise a new NMI.
    z80_ram[1] = 1;
    sound_command_write(0x33); // no edge yet: still pending
    run_z80_until(4000);
    EXPECT_EQ(z80_ram[0], 1);
    // This read comes from the test and not from the handler, which had its one chance at 0x11
    // with reading switched off. It lowers the line so that 0x44 raises the second NMI, and from
    // then on the handler's own reads keep the handshake going.
    sound_port_read(sound_cpu, 0x00);
    sound_command_write(0x44);
    run_z80_until(5000);
    EXPECT_EQ(z80_ram[0], 2);
    EXPECT_EQ(z80_ram[2], 0x44);
    EXPECT_EQ(command_pending, 0);
    sound_command_write(0x55);
    run_z80_until(6000);
    EXPECT_EQ(z80_ram[0], 3);
    EXPECT_EQ(z80_ram[2], 0x55);
}

TEST(sound_bus, enabling_the_nmi_with_a_command_pending_fires_it_at_that_write) {
    const sound_fixture_roms roms = handshake_program();
    sound_start(roms);
    run_z80_until(1000);
    // The command arrives while the NMI is disabled, so it stays pending with the line low until
    // the program's OUT enables it.
    sound_command_write(0x77);
    run_z80_until(2000);
    EXPECT_EQ(z80_ram[0], 0) << "disabled";
    z80_ram[3] = 1;
    // Step to the OUT (0x08),A: the NMI is taken in the check right after it.
    while (sound_cpu.pc != 0x0109) zcpu_run_instruction(sound_cpu);
    // A single call executes the OUT and then accepts the NMI, so pc is already at the handler and
    // 0x010B has been pushed. The low byte of that address lies at sp.
    zcpu_run_instruction(sound_cpu);
    EXPECT_EQ(sound_cpu.pc, 0x0066);
    EXPECT_EQ(sound_mem_read(nullptr, sound_cpu.sp), 0x0B) << "return address: the HALT after the OUT";
}

} // namespace
