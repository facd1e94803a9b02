// Page tables, work-RAM mirroring, the vector page, the backup-RAM lock and
// program banking, also while a verify capture holds the real tables.
#include <gtest/gtest.h>

#include <cstring>

#include "exec/verify_capture.h"
#include "recording_devices.h"
#include "test_cart.h"

namespace {

// The tables, the RAM and the device log are globals that outlive a test. A capture left open by a
// test that stopped early is dropped here too, together with its saved tables, before
// memory_map_init runs.
void clear_machine() {
    cpu_state = {};
    verify_capture_active = 0;
    std::memset(saved_read_pages, 0, sizeof saved_read_pages);
    std::memset(saved_write_pages, 0, sizeof saved_write_pages);
    std::memset(work_ram, 0, sizeof work_ram);
    std::memset(backup_ram, 0, sizeof backup_ram);
    reset_recording_devices();
}

// The page tables hold plain pointers into the cart's images, so the cart is a member and lives as
// long as the test body that reads through them.
class memory_map : public ::testing::Test {
  protected:
    test_cart cart;
    void SetUp() override {
        // Clearing comes first: wiping cpu_state after the init would throw away the page pointers
        // it has just set.
        clear_machine();
        memory_map_init(cart.config());
    }
};

// A page is 0x10000 bytes, so 0x8000 is half a page, 0x10001 is one byte over and 0x123456 leaves
// 0x3456. Zero divides evenly and has to be refused on its own.
TEST(memory_map_config, refuses_sizes_that_are_not_whole_pages) {
    struct {
        uint64_t size;
        int result;
    } cases[] = {{0, -1}, {1, -1}, {0x8000, -1}, {0x10000, 0}, {0x10001, -1}, {0x123456, -1}, {0x300000, 0}};
    for (const auto& c : cases) {
        // Both image pointers are null, so the result can depend on the size without an image to
        // look at.
        cart_memory_config config{nullptr, c.size, nullptr, 1};
        // Only one stderr capture can be open at a time, so each case collects its text before the
        // next begins. An accepted size must also print nothing.
        testing::internal::CaptureStderr();
        EXPECT_EQ(memory_map_check_config(config), c.result) << c.size;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.result == 0)
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(err, "error: program image size " + std::to_string(c.size) +
                               " is not a non-zero multiple of 64 KB\n");
    }
}

// A page number is the top byte of a 24-bit address: page 0x0A covers 0x0A0000 to 0x0AFFFF. A null
// pointer means that the page has no direct access and goes through the slow path.
TEST_F(memory_map, init_points_every_area) {
    // Page 0 is left out because it points to vector_page, which mixes two ROMs, and not into the
    // program image.
    for (uint32_t n = 1; n <= 0x0F; ++n)
        EXPECT_EQ(cpu_state.read_pages[n], cart.program.data() + n * 0x10000) << n;
    for (uint32_t n = 0x10; n <= 0x1F; ++n) {
        EXPECT_EQ(cpu_state.read_pages[n], work_ram) << n;
        EXPECT_EQ(cpu_state.write_pages[n], work_ram) << n;
    }
    // The two 64 KB halves of the system ROM alternate: page 0xC2 shows offset 0, page 0xC3 offset
    // 0x10000.
    for (uint32_t n = 0xC0; n <= 0xCF; ++n)
        EXPECT_EQ(cpu_state.read_pages[n], cart.system_rom.data() + (n & 1) * 0x10000) << n;
    // Backup RAM starts locked. The lock works by withholding the write pointers, so reading stays
    // possible.
    for (uint32_t n = 0xD0; n <= 0xDF; ++n) {
        EXPECT_EQ(cpu_state.read_pages[n], backup_ram) << n;
        EXPECT_EQ(cpu_state.write_pages[n], nullptr) << n;
    }
    // Only RAM has write pointers; I/O, video, palette and the rest have none.
    for (uint32_t n = 0; n < 256; ++n) {
        // The window pages 0x20 to 0x2F are checked as well: they can be read directly, but a
        // write must find no pointer, or it would never reach the bank register at the window's
        // end.
        if (n >= 0x10 && n <= 0x1F) continue;
        EXPECT_EQ(cpu_state.write_pages[n], nullptr) << n;
    }
    for (uint32_t n = 0x30; n <= 0xBF; ++n) EXPECT_EQ(cpu_state.read_pages[n], nullptr) << n;
    for (uint32_t n = 0xE0; n <= 0xFF; ++n) EXPECT_EQ(cpu_state.read_pages[n], nullptr) << n;
    EXPECT_EQ(cpu_state.bank_offset, 0u);
    EXPECT_EQ(system_vectors_selected, 1);
    EXPECT_EQ(backup_ram_locked, 1);
}

// The image has four pages, so page n of the fixed megabyte shows image page n mod 4: page 0x05
// shows 1 and page 0x0F shows 3. The window repeats the same way, its page 6 showing image page 2.
TEST(memory_map_small_image, repeats_through_the_fixed_megabyte_and_the_window) {
    clear_machine();
    test_cart cart(0x40000);
    memory_map_init(cart.config());
    EXPECT_EQ(cpu_state.read_pages[0x05], cart.program.data() + 0x10000);
    EXPECT_EQ(cpu_state.read_pages[0x0F], cart.program.data() + 0x30000);
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data());
    EXPECT_EQ(cpu_state.read_pages[0x26], cart.program.data() + 0x20000);
    // One bank only: the bank register is not there.
    cpu_write16(0x2FFFFE, 1);
    EXPECT_EQ(cpu_state.bank_offset, 0u);
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data());
}

// Only the low 16 address bits pick the byte, so all sixteen pages alias one buffer.
TEST_F(memory_map, work_ram_is_one_64k_page_mirrored) {
    bus_write8(0x100000, 0x5A);
    EXPECT_EQ(bus_read8(0x110000), 0x5A);
    EXPECT_EQ(bus_read8(0x1F0000), 0x5A);
    // Words are stored high byte first whatever the host's byte order: 0xBEEF leaves 0xBE at
    // 0xFFFE and 0xEF at 0xFFFF.
    cpu_write16(0x1FFFFE, 0xBEEF);
    EXPECT_EQ(work_ram[0xFFFE], 0xBE);
    EXPECT_EQ(work_ram[0xFFFF], 0xEF);
    EXPECT_EQ(cpu_read16(0x10FFFE), 0xBEEF);
}

// Only the first 0x80 bytes of page 0 switch between the two ROMs. The word at 0x7E is the last
// one inside, the word at 0x80 the first that shows the program under either setting.
TEST_F(memory_map, vector_page_holds_the_system_vectors_over_the_program) {
    const uint16_t system_word = static_cast<uint16_t>(cart.system_rom[0] << 8 | cart.system_rom[1]);
    // If both ROMs began with the same word, the checks below could not tell which one is mapped,
    // so the test stops here.
    ASSERT_NE(system_word, cart.program_word(0));
    EXPECT_EQ(cpu_read16(0x000000), system_word);
    EXPECT_EQ(cpu_read16(0x00007E), cart.system_rom[0x7E] << 8 | cart.system_rom[0x7F]);
    EXPECT_EQ(cpu_read16(0x000080), cart.program_word(0x80));
    EXPECT_EQ(cpu_read16(0x00FFFE), cart.program_word(0xFFFE));

    select_vector_page(0);
    EXPECT_EQ(system_vectors_selected, 0);
    EXPECT_EQ(cpu_read16(0x000000), cart.program_word(0));
    EXPECT_EQ(cpu_read16(0x000080), cart.program_word(0x80));

    select_vector_page(1);
    EXPECT_EQ(cpu_read16(0x000000), system_word);
}

// Each write hits an area without a write pointer. The empty device log shows that the slow path
// dropped them instead of passing them to a device.
TEST_F(memory_map, rom_and_vector_page_ignore_writes) {
    const uint16_t before = cpu_read16(0x000000);
    cpu_write16(0x000000, 0x1234);
    bus_write8(0x000001, 0x99);
    cpu_write16(0x0A0000, 0x1234);
    cpu_write16(0xC00000, 0x1234);
    EXPECT_EQ(cpu_read16(0x000000), before);
    EXPECT_EQ(cpu_read16(0x0A0000), cart.program_word(0xA0000));
    EXPECT_EQ(cpu_read16(0xC00000), cart.system_rom[0] << 8 | cart.system_rom[1]);
    EXPECT_TRUE(device_calls.empty());
}

TEST_F(memory_map, backup_ram_lock) {
    // Planted directly in the array, since a write over the bus would be dropped while the lock is
    // on. The value differs from 0x77, so a write that got through would show.
    backup_ram[0] = 0x11;
    bus_write8(0xD00000, 0x77);
    EXPECT_EQ(bus_read8(0xD00000), 0x11);

    set_backup_ram_lock(0);
    // Pages 0xD0 to 0xDF share one buffer, so a single write shows at the same offset in each
    // mirror.
    bus_write8(0xD00000, 0x77);
    EXPECT_EQ(bus_read8(0xD00000), 0x77);
    EXPECT_EQ(bus_read8(0xD10000), 0x77);
    EXPECT_EQ(bus_read8(0xDF0000), 0x77);

    set_backup_ram_lock(1);
    bus_write8(0xD00000, 0x22);
    EXPECT_EQ(bus_read8(0xD00000), 0x77);
}

// Without backup RAM in the configuration, unlocking must not install pointers. The backup_ram
// array still exists and was zeroed by clear_machine, so the last check shows that the write did
// not land there.
TEST(memory_map_without_backup_ram, reads_all_ones_and_never_unlocks) {
    clear_machine();
    test_cart cart;
    memory_map_init(cart.config(0));
    set_backup_ram_lock(0);
    for (uint32_t n = 0xD0; n <= 0xDF; ++n) {
        EXPECT_EQ(cpu_state.read_pages[n], nullptr);
        EXPECT_EQ(cpu_state.write_pages[n], nullptr);
    }
    EXPECT_EQ(cpu_read16(0xD00000), 0xFFFF);
    EXPECT_EQ(bus_read8(0xDFFFFF), 0xFF);
    bus_write8(0xD00000, 0x12);
    EXPECT_EQ(backup_ram[0], 0);
}

// bank_offset keeps the bank number times 1 MB unwrapped, while the window pointers wrap at the
// size of the banked area. Bank 3 gives offset 0x300000; modulo the 2 MB behind the fixed megabyte
// that is 0x100000, which is image offset 0x200000.
TEST_F(memory_map, bank_register_selects_the_window_contents) {
    struct {
        uint32_t address;
        uint16_t value;
        bool byte;
        uint32_t bank_offset;
        uint64_t image_offset_at_window; // what 0x200000 shows afterwards
    } cases[] = {
        {0x2FFFFE, 0x0001, false, 0x100000, 0x200000}, // bank 1: the second banked megabyte
        {0x2FFFFE, 0x0002, false, 0x200000, 0x100000}, // bank 2 wraps onto bank 0's bytes
        {0x2FFFFE, 0x0000, false, 0x000000, 0x100000},
        {0x2FFFF0, 0x0003, true, 0x300000, 0x200000},  // byte write, lowest register byte
        {0x2FFFF5, 0x0001, true, 0x100000, 0x200000},  // odd byte inside the register
        {0x2FFFFE, 0xFFF8, false, 0x000000, 0x100000}, // only the low three bits count
        {0x2FFFFE, 0xFFF9, false, 0x100000, 0x200000},
    };
    // The cases run in order on one map without a reset, so each switch starts from the bank that
    // the case before it left.
    for (const auto& c : cases) {
        if (c.byte)
            bus_write8(c.address, static_cast<uint8_t>(c.value));
        else
            cpu_write16(c.address, c.value);
        EXPECT_EQ(cpu_state.bank_offset, c.bank_offset) << std::hex << c.address << " " << c.value;
        EXPECT_EQ(cpu_read16(0x200000), cart.program_word(c.image_offset_at_window)) << std::hex << c.value;
        // The last page of the window has to move together with the first.
        EXPECT_EQ(cpu_read16(0x2F0000), cart.program_word(c.image_offset_at_window + 0xF0000));
    }
}

// A program image of eight banks: the register's third bit picks banks 4-7.
TEST(memory_map_eight_banks, bank_register_reaches_every_bank) {
    clear_machine();
    test_cart cart(0x900000); // 1 MB fixed, 8 MB banked
    constexpr uint32_t marked = 0x1234;
    // Each bank carries its own byte, 0xB0 to 0xB7, at the same offset, so one read through the
    // window names the bank it shows.
    for (uint32_t bank = 0; bank < 8; ++bank) cart.program[0x100000 + bank * 0x100000 + marked] = 0xB0 + bank;
    memory_map_init(cart.config());
    // The value is masked with 7: 0x0C selects bank 4, 0xFFFF bank 7 and 0x08 bank 0.
    const struct {
        uint32_t address;
        uint16_t value;
        bool byte;
        uint32_t bank;
    } cases[] = {
        {0x2FFFFE, 0x0004, false, 4}, {0x2FFFFE, 0x0005, false, 5}, {0x2FFFFE, 0x0006, false, 6},
        {0x2FFFFE, 0x0007, false, 7}, {0x2FFFFF, 0x0006, true, 6},  {0x2FFFF0, 0x000C, true, 4},
        {0x2FFFFE, 0xFFFF, false, 7}, {0x2FFFFE, 0x0003, false, 3}, {0x2FFFFE, 0x0008, false, 0},
    };
    for (const auto& c : cases) {
        if (c.byte)
            bus_write8(c.address, static_cast<uint8_t>(c.value));
        else
            cpu_write16(c.address, c.value);
        EXPECT_EQ(cpu_state.bank_offset, c.bank << 20) << std::hex << c.address << " " << c.value;
        EXPECT_EQ(bus_read8(0x200000 + marked), 0xB0 + c.bank) << std::hex << c.address << " " << c.value;
    }
}

// The register covers 0x2FFFF0 to 0x2FFFFF. The first two writes touch the word and the byte just
// below it, the third the start of the window. Each value is 1, which would switch to bank 1 if it
// were taken.
TEST_F(memory_map, writes_outside_the_register_do_not_switch) {
    cpu_write16(0x2FFFEE, 0x0001);
    bus_write8(0x2FFFEF, 0x01);
    cpu_write16(0x200000, 0x0001);
    EXPECT_EQ(cpu_state.bank_offset, 0u);
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data() + 0x100000);
}

// An image of exactly 1 MB leaves nothing to bank, so the window repeats the fixed megabyte up to
// its last page, 0xF0000.
TEST(memory_map_one_megabyte, ignores_the_bank_register) {
    clear_machine();
    test_cart cart(0x100000);
    memory_map_init(cart.config());
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data());
    EXPECT_EQ(cpu_state.read_pages[0x2F], cart.program.data() + 0xF0000);
    cpu_write16(0x2FFFFE, 1);
    EXPECT_EQ(cpu_state.bank_offset, 0u);
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data());
}

// Behind the fixed megabyte lie 0x80000 bytes, half a window, so the window shows them twice.
TEST(memory_map_half_megabyte_bank, wraps_the_banked_area_at_its_own_size) {
    clear_machine();
    test_cart cart(0x180000);
    memory_map_init(cart.config());
    EXPECT_EQ(cpu_state.read_pages[0x28], cart.program.data() + 0x100000); // 0x80000 wraps to 0
    // Bank 1 starts at 0x100000, which modulo 0x80000 is 0: the offset is recorded, yet the window
    // shows the same bytes as in bank 0.
    bank_switch_write(0x2FFFFF, 1);
    EXPECT_EQ(cpu_state.bank_offset, 0x100000u);
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data() + 0x100000);
    EXPECT_EQ(cpu_state.read_pages[0x21], cart.program.data() + 0x110000);
}

// The bank, vectors and lock are first moved off their start values, so the reset has something to
// undo. The unlock must precede the write to 0xD00010, or that byte would never be stored.
TEST_F(memory_map, reset_restores_bank_vectors_and_lock_but_keeps_ram) {
    cpu_write16(0x2FFFFE, 1);
    select_vector_page(0);
    set_backup_ram_lock(0);
    bus_write8(0x100010, 0x42);
    bus_write8(0xD00010, 0x43);
    memory_map_reset();
    EXPECT_EQ(cpu_state.bank_offset, 0u);
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data() + 0x100000);
    EXPECT_EQ(cpu_state.read_pages[0], vector_page);
    EXPECT_EQ(system_vectors_selected, 1);
    EXPECT_EQ(backup_ram_locked, 1);
    for (uint32_t n = 0xD0; n <= 0xDF; ++n) EXPECT_EQ(cpu_state.write_pages[n], nullptr);
    EXPECT_EQ(bus_read8(0x100010), 0x42);
    EXPECT_EQ(bus_read8(0xD00010), 0x43);
}

// During a capture the live tables are null, so that each access takes the slow path and can be
// logged; the real pointers wait in the saved tables. A switch that put a pointer into the live
// tables would let later accesses bypass the log.
TEST_F(memory_map, switches_during_a_capture_act_on_the_saved_tables) {
    verify_capture_begin();
    // Through the slow path, as a block under verification makes them.
    slow_write16(0x2FFFFE, 0x0001);
    select_vector_page(0);
    set_backup_ram_lock(0);
    EXPECT_EQ(cpu_state.bank_offset, 0x100000u);
    EXPECT_EQ(system_vectors_selected, 0);
    EXPECT_EQ(backup_ram_locked, 0);
    for (uint32_t n = 0; n < 256; ++n) {
        EXPECT_EQ(cpu_state.read_pages[n], nullptr) << n;
        EXPECT_EQ(cpu_state.write_pages[n], nullptr) << n;
    }
    // Bank 1 lies one megabyte past the start of the banked area at 0x100000.
    EXPECT_EQ(saved_read_pages[0x20], cart.program.data() + 0x200000);
    // Ending the capture puts the saved tables back, including the switches made meanwhile. The
    // null argument means that the log is not asked for.
    verify_capture_end(nullptr);

    EXPECT_EQ(cpu_read16(0x200000), cart.program_word(0x200000));
    EXPECT_EQ(cpu_read16(0x000000), cart.program_word(0));
    EXPECT_EQ(cpu_state.write_pages[0xD0], backup_ram);
    EXPECT_EQ(cpu_state.read_pages[0x10], work_ram); // untouched pages come back too
}

// Vectors and bank are moved off their defaults before the capture, so the saved tables hold the
// switched pointers. The reset must correct those and leave the live entries null until the
// capture ends.
TEST_F(memory_map, reset_during_a_capture_acts_on_the_saved_tables) {
    select_vector_page(0);
    cpu_write16(0x2FFFFE, 1);
    verify_capture_begin();
    memory_map_reset();
    EXPECT_EQ(cpu_state.read_pages[0], nullptr);
    EXPECT_EQ(cpu_state.read_pages[0x20], nullptr);
    verify_capture_end(nullptr);
    EXPECT_EQ(cpu_state.read_pages[0], vector_page);
    EXPECT_EQ(cpu_state.read_pages[0x20], cart.program.data() + 0x100000);
}

} // namespace
