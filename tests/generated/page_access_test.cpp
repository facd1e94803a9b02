// The memory support functions over the real memory map: the page fast
// path, the slow path with the masked address, longs that straddle pages or
// wrap at the top of the bus, and look-ups made afresh after a remap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "../machine/recording_devices.h"
#include "../machine/test_cart.h"
#include "exec/verify_capture.h"
#include "generated/support_functions.h"

// Comparison and printing of the records, found by argument lookup.
static bool operator==(const bus_access& a, const bus_access& b) {
    return a.is_write == b.is_write && a.size == b.size && a.address == b.address && a.value == b.value;
}

static std::ostream& operator<<(std::ostream& out, const bus_access& a) {
    return out << (a.is_write ? "W" : "R") << a.size * 8 << " $" << std::hex << a.address << "=" << a.value;
}

static std::ostream& operator<<(std::ostream& out, const device_call& c) {
    return out << c.op << " $" << std::hex << c.address << "=" << c.value;
}

namespace {

class page_access : public ::testing::Test {
  protected:
    test_cart cart; // 3 MB: two banks behind the window
    void SetUp() override {
        cpu_state = {};
        verify_capture_active = 0;
        std::memset(work_ram, 0, sizeof work_ram);
        reset_recording_devices();
        memory_map_init(cart.config());
    }
    uint32_t program_long(uint64_t offset) const {
        return static_cast<uint32_t>(cart.program_word(offset)) << 16 | cart.program_word(offset + 2);
    }
    std::vector<bus_access> captured(const std::function<void()>& accesses) {
        verify_capture_begin();
        accesses();
        bus_access* log = nullptr;
        const uint64_t count = verify_capture_end(&log);
        return std::vector<bus_access>(log, log + count);
    }
};

TEST_F(page_access, fast_path_reads_and_writes_the_page_in_68000_order) {
    EXPECT_EQ(page_read8(0xFF012345), cart.program[0x012345]);
    EXPECT_EQ(page_read16(0x01012345), cart.program_word(0x012344)); // bit 0 dropped
    EXPECT_EQ(page_read32(0x80054321), program_long(0x054320));
    // The window shows bank 0, the image from 1 MB on.
    EXPECT_EQ(page_read32(0x200010), program_long(0x100010));

    page_write8(0xAB10FDC3, 0x5A);
    EXPECT_EQ(work_ram[0xFDC3], 0x5A);
    page_write32(0x10FDC5, 0x11223344); // the long at 0x10FDC4
    EXPECT_EQ(work_ram[0xFDC4], 0x11);
    EXPECT_EQ(work_ram[0xFDC5], 0x22);
    EXPECT_EQ(work_ram[0xFDC6], 0x33);
    EXPECT_EQ(work_ram[0xFDC7], 0x44);
    EXPECT_EQ(page_read32(0x10FDC4), 0x11223344u);
    EXPECT_EQ(page_read16(0x10FDC7), 0x3344);
    EXPECT_TRUE(device_calls.empty());
}

struct slow_case {
    const char* what;
    std::function<uint32_t()> access; // returns what was read, 0 for a write
    uint32_t result;
    std::vector<device_call> calls;
};

// The device decoders see the address masked to 24 bits, words even.
TEST_F(page_access, slow_path_gets_the_masked_address) {
    fake_palette_words[1] = 0x1357;
    fake_palette_words[2] = 0x2468;
    const uint8_t io1 = fake_io_byte(0x300001);
    const slow_case cases[] = {
        {"byte read of I/O", [] { return page_read8(0xFF300001); }, io1, {{"io_read8", 0x300001, io1}}},
        {"word read of the palette",
         [] { return page_read16(0x80400003); },
         0x1357,
         {{"palette_read", 0x400002, 0x1357}}},
        {"long read of the palette",
         [] { return page_read32(0x01400003); },
         0x13572468,
         {{"palette_read", 0x400002, 0x1357}, {"palette_read", 0x400004, 0x2468}}},
        {"byte write to I/O",
         [] {
             page_write8(0x12300003, 0xA5);
             return 0u;
         },
         0,
         {{"io_write8", 0x300003, 0xA5}}},
        {"long write to the palette",
         [] {
             page_write32(0xFF400011, 0xCAFEF00D);
             return 0u;
         },
         0,
         {{"palette_write", 0x400010, 0xCAFE}, {"palette_write", 0x400012, 0xF00D}}},
        {"unmapped reads give all ones", [] { return page_read32(0x00800000); }, 0xFFFFFFFF, {}},
        {"unmapped byte", [] { return page_read8(0x00900001); }, 0xFF, {}},
    };
    for (const slow_case& c : cases) {
        device_calls.clear();
        EXPECT_EQ(c.access(), c.result) << c.what;
        EXPECT_EQ(device_calls, c.calls) << c.what;
    }
}

TEST_F(page_access, writes_to_rom_are_dropped) {
    const uint32_t program_before = page_read32(0x001000), system_before = page_read32(0xC00000);
    page_write32(0x001000, 0x12345678);
    page_write8(0x001001, 0x99);
    page_write32(0xC00000, 0x12345678);
    EXPECT_EQ(page_read32(0x001000), program_before);
    EXPECT_EQ(page_read32(0xC00000), system_before);
    EXPECT_TRUE(device_calls.empty());
}

// Each half has its own look-up: 0x10FFFE takes its low word from page 0x11.
TEST_F(page_access, long_straddling_two_pages) {
    std::vector<uint8_t> page_11(0x10000, 0);
    page_11[0] = 0xBE;
    page_11[1] = 0xEF;
    cpu_state.read_pages[0x11] = page_11.data();
    cpu_state.write_pages[0x11] = page_11.data();
    work_ram[0xFFFE] = 0xDE;
    work_ram[0xFFFF] = 0xAD;
    EXPECT_EQ(page_read32(0x10FFFE), 0xDEADBEEFu);

    page_write32(0x10FFFE, 0x01020304);
    EXPECT_EQ(work_ram[0xFFFE], 0x01);
    EXPECT_EQ(work_ram[0xFFFF], 0x02);
    EXPECT_EQ(page_11[0], 0x03);
    EXPECT_EQ(page_11[1], 0x04);

    // One half in I/O, the other in the palette.
    fake_palette_words[0] = 0x4242;
    const uint8_t high = fake_io_byte(0x3FFFFE), low = fake_io_byte(0x3FFFFF);
    EXPECT_EQ(page_read32(0x3FFFFE), static_cast<uint32_t>(high << 24 | low << 16 | 0x4242));
    EXPECT_EQ(device_calls, (std::vector<device_call>{{"io_read8", 0x3FFFFE, high},
                                                      {"io_read8", 0x3FFFFF, low},
                                                      {"palette_read", 0x400000, 0x4242}}));
}

// The slow entry points see each half as a word access; 0xFFFFFE wraps to 0,
// an odd address reads the words at a - 1 and a + 1.
TEST_F(page_access, long_halves_in_order_with_wrap_and_odd_address) {
    work_ram[0x0000] = 0x12;
    work_ram[0x0001] = 0x34;
    work_ram[0x0002] = 0x56;
    work_ram[0x0003] = 0x78;
    const uint16_t vector_word = static_cast<uint16_t>(cart.system_rom[0] << 8 | cart.system_rom[1]);
    uint32_t wrapped = 0, odd = 0;
    const std::vector<bus_access> log = captured([&] {
        wrapped = page_read32(0xFFFFFE);
        odd = page_read32(0x100001);
        page_write32(0xFFFFFF, 0xAABBCCDD);
    });
    EXPECT_EQ(wrapped, static_cast<uint32_t>(0xFFFF0000 | vector_word));
    EXPECT_EQ(odd, 0x12345678u);
    const std::vector<bus_access> expected = {
        {0, 2, 0xFFFFFE, 0xFFFF}, {0, 2, 0x000000, vector_word}, {0, 2, 0x100000, 0x1234},
        {0, 2, 0x100002, 0x5678}, {1, 2, 0xFFFFFE, 0xAABB},      {1, 2, 0x000000, 0xCCDD},
    };
    EXPECT_EQ(log, expected);
}

// A remap made by the first half is seen by the second half's look-up.
TEST_F(page_access, second_half_looks_its_page_up_after_the_first) {
    std::vector<uint8_t> remapped(0x10000, 0);
    remapped[0] = 0x77;
    remapped[1] = 0x66;
    on_device_call = [&](const device_call& c) {
        if (c.address != 0x3FFFFF) return;
        cpu_state.read_pages[0x40] = remapped.data();
        cpu_state.write_pages[0x40] = remapped.data();
    };
    const uint8_t high = fake_io_byte(0x3FFFFE), low = fake_io_byte(0x3FFFFF);
    EXPECT_EQ(page_read32(0x3FFFFE), static_cast<uint32_t>(high << 24 | low << 16 | 0x7766));

    cpu_state.read_pages[0x40] = cpu_state.write_pages[0x40] = nullptr;
    device_calls.clear();
    page_write32(0x3FFFFE, 0x1234ABCD);
    EXPECT_EQ(remapped[0], 0xAB);
    EXPECT_EQ(remapped[1], 0xCD);
    EXPECT_EQ(device_calls,
              (std::vector<device_call>{{"io_write8", 0x3FFFFE, 0x12}, {"io_write8", 0x3FFFFF, 0x34}}));
}

// A long written at 0x2FFFFE switches the bank with its high word and sends
// its low word to the I/O page; the window's next reads show the new bank,
// also inside a verify capture, where the switch lands in the saved tables.
TEST_F(page_access, bank_switch_written_at_0x2ffffe) {
    page_write32(0x2FFFFE, 0x0001BEEF);
    EXPECT_EQ(cpu_state.bank_offset, 1u << 20);
    EXPECT_EQ(device_calls,
              (std::vector<device_call>{{"io_write8", 0x300000, 0xBE}, {"io_write8", 0x300001, 0xEF}}));
    EXPECT_EQ(page_read32(0x200010), program_long(0x200010));

    uint32_t seen = 0;
    const std::vector<bus_access> log = captured([&] {
        page_write32(0x2FFFFE, 0x00000000);
        seen = page_read32(0x200010);
    });
    EXPECT_EQ(seen, program_long(0x100010));
    EXPECT_EQ(cpu_state.bank_offset, 0u);
    EXPECT_EQ(page_read32(0x200010), program_long(0x100010));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], (bus_access{1, 2, 0x2FFFFE, 0}));
    EXPECT_EQ(log[2], (bus_access{0, 2, 0x200010, cart.program_word(0x100010)}));
}

} // namespace
