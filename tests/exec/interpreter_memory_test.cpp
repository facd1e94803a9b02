// The kit's ten memory callbacks: page-table fast path, slow paths for null
// pages with bits 24-31 cleared, and the replay behaviour of verify mode.
#include <gtest/gtest.h>

#include <functional>

#include "fake_kit_fixture.h"

namespace {

class callbacks : public fake_kit_test {};

using calls = std::vector<device_call>;

// These build the log entry a device read should leave, including the value the fake device
// answers with for that address.
device_call io(uint32_t a) { return {"io_read8", a, fake_io_byte(a)}; }
device_call video(uint32_t a) { return {"video_reg_read", a, fake_video_word(a)}; }

TEST_F(callbacks, null_pages_reach_the_slow_paths_with_24_bit_addresses) {
    // A long read is two word reads, the high word from the lower address.
    const uint32_t video_long =
        static_cast<uint32_t>(fake_video_word(0x3C0000)) << 16 | fake_video_word(0x3C0002);
    struct {
        const char* name;
        // The access is held as a function so that it runs inside the loop, after the device log
        // has been cleared, and not while the table is being built.
        std::function<unsigned()> access;
        calls expected;
        unsigned result;
    } cases[] = {
        {"read8", [] { return m68k_read_memory_8(0x320000); }, {io(0x320000)}, fake_io_byte(0x320000)},
        {"read8 high bits",
         [] { return m68k_read_memory_8(0xFF320000); },
         {io(0x320000)},
         fake_io_byte(0x320000)},
        {"read16 high bits",
         [] { return m68k_read_memory_16(0x7F3C0006); },
         {video(0x3C0006)},
         fake_video_word(0x3C0006)},
        {"read16 odd",
         [] { return m68k_read_memory_16(0x3C0007); },
         {video(0x3C0006)},
         fake_video_word(0x3C0006)},
        {"read32",
         [] { return m68k_read_memory_32(0x123C0000); },
         {video(0x3C0000), video(0x3C0002)},
         video_long},
        {"immediate16",
         [] { return m68k_read_immediate_16(0x013C0004); },
         {video(0x3C0004)},
         fake_video_word(0x3C0004)},
        {"immediate32",
         [] { return m68k_read_immediate_32(0x803C0000); },
         {video(0x3C0000), video(0x3C0002)},
         video_long},
        {"disassembler16",
         [] { return m68k_read_disassembler_16(0x403C0004); },
         {video(0x3C0004)},
         fake_video_word(0x3C0004)},
        {"disassembler32",
         [] { return m68k_read_disassembler_32(0x203C0000); },
         {video(0x3C0000), video(0x3C0002)},
         video_long},
        {"unmapped", [] { return m68k_read_memory_16(0xFF800000); }, {}, 0xFFFF},
    };
    for (const auto& c : cases) {
        device_calls.clear();
        EXPECT_EQ(c.access(), c.result) << c.name;
        EXPECT_EQ(device_calls, c.expected) << c.name;
    }
}

// Values are cut to the access size and addresses to the bus: 0x112 written as a byte arrives as
// 0x12, and a word written to 0x80400003 loses its top address byte and bit 0 and arrives at
// 0x400002. The ROM case expects no device call at all.
TEST_F(callbacks, writes_to_null_pages_reach_the_slow_paths) {
    struct {
        const char* name;
        std::function<void()> access;
        calls expected;
    } cases[] = {
        {"write8", [] { m68k_write_memory_8(0x01320000, 0x112); }, {{"io_write8", 0x320000, 0x12}}},
        {"write16", [] { m68k_write_memory_16(0x80400003, 0x1234); }, {{"palette_write", 0x400002, 0x1234}}},
        {"write32 high word first",
         [] { m68k_write_memory_32(0xFF400000, 0x11223344); },
         {{"palette_write", 0x400000, 0x1122}, {"palette_write", 0x400002, 0x3344}}},
        {"write to ROM", [] { m68k_write_memory_16(0x000100, 0xFFFF); }, {}},
    };
    for (const auto& c : cases) {
        device_calls.clear();
        c.access();
        EXPECT_EQ(device_calls, c.expected) << c.name;
    }
}

TEST_F(callbacks, mapped_pages_are_touched_directly) {
    // Memory is big-endian, so the high byte 0xBE goes to the lower address. The top address byte
    // 0xAB is dropped before the page lookup.
    m68k_write_memory_16(0xAB100010, 0xBEEF);
    EXPECT_EQ(work_ram[0x10], 0xBE);
    EXPECT_EQ(work_ram[0x11], 0xEF);
    m68k_write_memory_8(0x00100013, 0x77);
    EXPECT_EQ(work_ram[0x13], 0x77);
    // 0x10FFFC is the last long that fits in the 64 KB page 0x10, so both of its words stay inside
    // one page.
    m68k_write_memory_32(0x10FFFC, 0x01020304);
    EXPECT_EQ(m68k_read_memory_32(0xFF10FFFC), 0x01020304u);
    // Page 0x1F shows the same RAM as page 0x10, so this reads the byte written through 0x100013.
    EXPECT_EQ(m68k_read_memory_8(0x1F0013), 0x77u);
    EXPECT_EQ(m68k_read_memory_16(0x100011), 0xBEEFu); // bit 0 dropped
    // A long across pages 0x0F and 0x10 takes a word from each.
    work_ram[0] = 0xCA;
    work_ram[1] = 0xFE;
    EXPECT_EQ(m68k_read_memory_32(0x0FFFFE),
              static_cast<unsigned>(cart.program_word(0xFFFFE)) << 16 | 0xCAFE);
    // Opcode fetches go through their own callbacks, which have to join the two pages in the same
    // way as the data read above.
    EXPECT_EQ(m68k_read_immediate_32(0x0FFFFE), m68k_read_memory_32(0x0FFFFE));
    EXPECT_EQ(m68k_read_immediate_16(0x010000), cart.program_word(0x10000));
    EXPECT_TRUE(device_calls.empty());
}

// Feeds the callbacks a hand-written access log. Each record reads as write flag, size in bytes,
// 24-bit address and value; a long access uses two word records.
class replay_callbacks : public callbacks {
  protected:
    std::vector<bus_access> log;
    void start_replay(std::vector<bus_access> records) {
        // The replay state keeps a bare pointer into this vector, so the records are moved into
        // the fixture, where they outlive the call. The position and counters start from zero
        // before replay is switched on.
        log = std::move(records);
        replay_log = log.data();
        replay_length = log.size();
        replay_position = 0;
        replay_access_total = 0;
        replay_diverged = 0;
        verify_replay_active = 1;
    }
    // The flag is global while the log belongs to the fixture, so replay ends before the vector is
    // destroyed.
    void TearDown() override { verify_replay_active = 0; }
};

TEST_F(replay_callbacks, data_reads_are_answered_from_the_log) {
    start_replay({{0, 1, 0x320000, 0x5A},
                  {0, 2, 0x100010, 0x1234},
                  {0, 2, 0x3C0000, 0xAAAA},
                  {0, 2, 0x3C0002, 0xBBBB}});
    EXPECT_EQ(m68k_read_memory_8(0xFF320000), 0x5Au);
    // Work RAM is mapped here, yet the answer is the logged 0x1234: in replay even a mapped page
    // is not read for data. The odd address matches the record at 0x100010 because a word access
    // drops bit 0.
    EXPECT_EQ(m68k_read_memory_16(0x100011), 0x1234u);
    EXPECT_EQ(m68k_read_memory_32(0x3C0000), 0xAAAABBBBu);
    EXPECT_EQ(replay_position, 4u);
    EXPECT_EQ(replay_diverged, 0);
    EXPECT_TRUE(device_calls.empty()); // no device is reached
}

TEST_F(replay_callbacks, writes_change_no_memory_and_reach_no_device) {
    start_replay({{1, 1, 0x320000, 0x12},
                  {1, 2, 0x100000, 0x5678},
                  {1, 2, 0x400000, 0x1122},
                  {1, 2, 0x400002, 0x3344}});
    // Only the low byte is compared, so 0x312 agrees with the logged 0x12.
    m68k_write_memory_8(0x320000, 0x312);
    m68k_write_memory_16(0x100001, 0x5678); // a word access ignores bit 0, as the native side logs it
    m68k_write_memory_32(0x400000, 0x11223344);
    EXPECT_EQ(replay_position, 4u);
    EXPECT_EQ(replay_diverged, 0);
    // The word write to 0x100001 matched its record at 0x100000, but the RAM behind it still holds
    // zero.
    EXPECT_EQ(work_ram[0], 0);
    EXPECT_TRUE(device_calls.empty());
}

TEST_F(replay_callbacks, fetches_read_current_memory_unlogged) {
    // With an empty log there is nothing to answer from, so each value below has to come from
    // memory, and the access total must stay at 0.
    start_replay({});
    work_ram[0x20] = 0x4E;
    work_ram[0x21] = 0x71;
    EXPECT_EQ(m68k_read_immediate_16(0x100020), 0x4E71u);
    // The high word at 0x10001E is still zero and the low word is the 0x4E71 stored at 0x20,
    // giving 0x00004E71.
    EXPECT_EQ(m68k_read_immediate_32(0x10001E), 0x4E71u);
    EXPECT_EQ(m68k_read_immediate_16(0x3C0000), 0xFFFFu); // a null page never reaches a device
    EXPECT_EQ(m68k_read_disassembler_16(0x100020), 0x4E71u);
    EXPECT_EQ(replay_access_total, 0u);
    EXPECT_EQ(replay_diverged, 0);
    EXPECT_TRUE(device_calls.empty());
    // While a capture holds the real tables, fetches use the saved ones.
    verify_capture_begin();
    EXPECT_EQ(m68k_read_immediate_16(0x100020), 0x4E71u);
    verify_capture_end(nullptr);
}

} // namespace
