#include <gtest/gtest.h>

#include <cstdlib>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "machine/calendar.h"
#include "machine/io_ports.h"
#include "tests/machine_io/io_fakes.h"

namespace {

class IoPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VT_RTC", "2026-12-16 11:30:05", 1);
        cpu_state.cycle_count = 0;
        watchdog_deadline = 0;
        io_init(1);
        device_calls.clear();
    }
    void TearDown() override { unsetenv("VT_RTC"); }
};

uint16_t read16(uint32_t address) {
    // Word accesses arrive as two byte accesses, even address first.
    return static_cast<uint16_t>(io_read8(address) << 8 | io_read8(address | 1));
}

TEST_F(IoPorts, IdleInputsReadAsReleased) {
    struct Case {
        uint32_t address;
        uint8_t expected;
    };
    const Case cases[] = {
        {0x300000, 0xFF}, {0x340000, 0xFF}, {0x300081, 0xBF}, {0x300001, 0xFF}, {0x380000, 0xFF},
        {0x340001, 0xFF}, {0x380001, 0xFF}, {0x360000, 0xFF}, {0x3A0000, 0xFF}, {0x3E0001, 0xFF},
        {0x31FFFE, 0xFF}, // p1 repeats over its whole block
    };
    for (const Case& c : cases) EXPECT_EQ(io_read8(c.address), c.expected) << std::hex << c.address;
    // Status: coin, coin2, service released; bits 3-5 set; calendar bits from cycle 0.
    EXPECT_EQ(io_read8(0x320001) & 0x3F, 0x3F);
}

TEST_F(IoPorts, ConsumerModelClearsBit7OfSystemButtons) {
    io_init(0);
    EXPECT_EQ(io_read8(0x380000), 0x7F);
}

TEST_F(IoPorts, HeldControlsReadLow) {
    input_state s{};
    s.p1 = 0x11;
    s.p2 = 0x82;
    s.coin = 1;
    s.service = 1;
    s.start = 1;
    s.select2 = 1;
    s.test = 1;
    set_input_state(s);
    EXPECT_EQ(io_read8(0x300000), 0xEE);
    EXPECT_EQ(read16(0x300000), 0xEEFF);
    EXPECT_EQ(io_read8(0x340000), 0x7D);
    EXPECT_EQ(io_read8(0x320001) & 0x07, 0x02); // coin (bit 0) and service (bit 2) low
    EXPECT_EQ(io_read8(0x380000), 0x80 | 0x70 | 0x02 | 0x04); // start bit 0 and select2 bit 3 low
    EXPECT_EQ(io_read8(0x300081), 0x3F);
    EXPECT_EQ(io_read8(0x300083), 0x3F);
}

TEST_F(IoPorts, LatchedInputIgnoresLaterChanges) {
    input_state s{};
    s.p1 = 0x01;
    set_input_state(s);
    s.p1 = 0xFF; // the caller's copy changes, the latch does not
    EXPECT_EQ(io_read8(0x300000), 0xFE);
}

TEST_F(IoPorts, WatchdogKickOnOddAddressOnly) {
    cpu_state.cycle_count = 1000;
    io_write8(0x300000, 0);
    EXPECT_EQ(watchdog_deadline, 0);
    io_write8(0x300001, 0x55);
    EXPECT_EQ(watchdog_deadline, 1000 + 1622015);
    cpu_state.cycle_count = 5000;
    io_write8(0x31FFF1, 0); // any odd address of the block
    EXPECT_EQ(watchdog_deadline, 5000 + 1622015);
}

TEST_F(IoPorts, SoundLatches) {
    fake_sound_reply = 0x5A;
    EXPECT_EQ(io_read8(0x320000), 0x5A);
    io_write8(0x320000, 0x12);
    io_write8(0x320001, 0x34); // the odd address ignores writes
    const std::vector<std::string> expected = {"sound_reply_read", "sound_command_write(18)"};
    EXPECT_EQ(device_calls, expected);
}

TEST_F(IoPorts, SystemLatches) {
    struct Case {
        uint32_t address;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0x3A0003, {"select_vector_page(1)"}},
        {0x3A0023, {"select_vector_page(1)"}}, // repeats every 32 bytes
        {0x3A0013, {"select_vector_page(0)"}},
        {0x3A000B, {"set_fix_source(1)", "select_sound_rom(1)"}},
        {0x3A001B, {"set_fix_source(0)", "select_sound_rom(0)"}},
        {0x3A000D, {"set_backup_ram_lock(1)"}},
        {0x3A001D, {"set_backup_ram_lock(0)"}},
        {0x3A000F, {"set_palette_bank(1)"}},
        {0x3BFFFF, {"set_palette_bank(0)"}},
        {0x3A0002, {}}, // even addresses do nothing
        {0x3A0001, {}}, // selectors 0, 2, 3, 4 do nothing
        {0x3A0005, {}},
        {0x3A0007, {}},
        {0x3A0009, {}},
        {0x3A0011, {}},
    };
    for (const Case& c : cases) {
        device_calls.clear();
        io_write8(c.address, static_cast<uint8_t>(c.address)); // the byte is ignored
        EXPECT_EQ(device_calls, c.calls) << std::hex << c.address;
    }
}

TEST_F(IoPorts, CalendarPinsOnlyAtTheirAddress) {
    // Four clocked bits 1,1,0,0 then a strobe latch command 3 at 0x380051.
    for (int bit : {1, 1, 0, 0}) {
        io_write8(0x380051, static_cast<uint8_t>(bit));
        io_write8(0x380051, static_cast<uint8_t>(bit | 2));
    }
    io_write8(0x3800D1, 4); // mirror of the pin port
    EXPECT_EQ(rtc_command, 3);
    io_write8(0x380053, 7); // other odd addresses ignore writes
    io_write8(0x380050, 7); // so do even ones
    EXPECT_EQ(rtc_clock, 0u);
}

TEST_F(IoPorts, WritesToReadOnlyBlocksDoNothing) {
    for (uint32_t address : {0x340000u, 0x340001u, 0x360001u, 0x3E0001u, 0x380000u}) io_write8(address, 0xFF);
    EXPECT_TRUE(device_calls.empty());
    EXPECT_EQ(watchdog_deadline, 0);
}

} // namespace
