// The slow bus paths: which device each unmapped access reaches, with what
// address and value, and the logging branch of a verify capture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "exec/verify_capture.h"
#include "recording_devices.h"
#include "test_cart.h"

namespace {

// The map is built even though the tests call the slow paths directly: bank writes change it, and
// a capture serves RAM and ROM through its saved pointers.
class slow_paths : public ::testing::Test {
  protected:
    test_cart cart;
    void SetUp() override {
        cpu_state = {};
        verify_capture_active = 0;
        std::memset(work_ram, 0, sizeof work_ram);
        reset_recording_devices();
        memory_map_init(cart.config());
    }
};

using calls = std::vector<device_call>;

TEST_F(slow_paths, reads_reach_the_right_device) {
    // These build the expected record from the same formulas the fake devices answer with, so a
    // case needs to state only the address.
    const auto io = [](uint32_t a) { return device_call{"io_read8", a, fake_io_byte(a)}; };
    const auto video = [](uint32_t a) { return device_call{"video_reg_read", a, fake_video_word(a)}; };
    // The first and last palette entries. Their two bytes differ, so a byte read that picks the
    // wrong half is noticed.
    fake_palette_words[0] = 0x5566;
    fake_palette_words[0x1FFF] = 0x7788;
    // Video and palette are word devices: a byte read fetches the word at the even address and
    // keeps one half, so 0x400001 reads 0x5566 and gives 0x66. I/O is byte wide, so a word read
    // makes two calls, the even address first. Unmapped reads give all ones and make no call.
    struct {
        const char* name;
        // The access is wrapped in a function so that it runs in the loop, after the log is
        // cleared, and not while the table is being built.
        std::function<uint32_t()> access;
        calls expected;
        uint32_t result;
    } cases[] = {
        {"read16 video", [] { return slow_read16(0x3C0006); }, {video(0x3C0006)}, fake_video_word(0x3C0006)},
        {"read16 video mirror",
         [] { return slow_read16(0x3DFFFE); },
         {video(0x3DFFFE)},
         fake_video_word(0x3DFFFE)},
        {"read16 palette",
         [] { return slow_read16(0x400000); },
         {{"palette_read", 0x400000, 0x5566}},
         0x5566},
        {"read16 palette end",
         [] { return slow_read16(0x7FFFFE); },
         {{"palette_read", 0x7FFFFE, 0x7788}},
         0x7788},
        {"read16 io, even byte first",
         [] { return slow_read16(0x300000); },
         {io(0x300000), io(0x300001)},
         static_cast<uint32_t>(fake_io_byte(0x300000) << 8 | fake_io_byte(0x300001))},
        {"read16 io end of space",
         [] { return slow_read16(0x3E0000); },
         {io(0x3E0000), io(0x3E0001)},
         static_cast<uint32_t>(fake_io_byte(0x3E0000) << 8 | fake_io_byte(0x3E0001))},
        {"read16 unmapped 0x800000", [] { return slow_read16(0x800000); }, {}, 0xFFFF},
        {"read16 unmapped 0xBFFFFE", [] { return slow_read16(0xBFFFFE); }, {}, 0xFFFF},
        {"read16 unmapped 0xE00000", [] { return slow_read16(0xE00000); }, {}, 0xFFFF},
        {"read16 window", [] { return slow_read16(0x2FFFFE); }, {}, 0xFFFF},
        {"read8 video even",
         [] { return slow_read8(0x3C0006); },
         {video(0x3C0006)},
         static_cast<uint32_t>(fake_video_word(0x3C0006) >> 8)},
        {"read8 video odd",
         [] { return slow_read8(0x3C0007); },
         {video(0x3C0006)},
         fake_video_word(0x3C0006) & 0xFFu},
        {"read8 palette odd",
         [] { return slow_read8(0x400001); },
         {{"palette_read", 0x400000, 0x5566}},
         0x66},
        {"read8 palette even",
         [] { return slow_read8(0x400000); },
         {{"palette_read", 0x400000, 0x5566}},
         0x55},
        {"read8 io", [] { return slow_read8(0x320000); }, {io(0x320000)}, fake_io_byte(0x320000)},
        {"read8 io odd", [] { return slow_read8(0x3A0011); }, {io(0x3A0011)}, fake_io_byte(0x3A0011)},
        {"read8 unmapped", [] { return slow_read8(0x800001); }, {}, 0xFF},
        {"read8 backup area", [] { return slow_read8(0xE12345); }, {}, 0xFF},
    };
    for (const auto& c : cases) {
        device_calls.clear();
        EXPECT_EQ(c.access(), c.result) << c.name;
        EXPECT_EQ(device_calls, c.expected) << c.name;
    }
}

TEST_F(slow_paths, writes_reach_the_right_device) {
    fake_palette_words[0] = 0x5566;
    // A byte written to video goes out in both halves of a word, 0x12 as 0x1212. A palette byte is
    // merged into the stored word, so its read comes before its write in the log. The two palette
    // byte cases depend on their order: 0x5566 becomes 0x55AB, then 0xCDAB.
    struct {
        const char* name;
        std::function<void()> access;
        calls expected;
    } cases[] = {
        {"write16 video", [] { slow_write16(0x3C0002, 0x1234); }, {{"video_reg_write", 0x3C0002, 0x1234}}},
        {"write16 palette", [] { slow_write16(0x400002, 0x1234); }, {{"palette_write", 0x400002, 0x1234}}},
        {"write16 sound command: high byte to the even port",
         [] { slow_write16(0x320000, 0x1234); },
         {{"io_write8", 0x320000, 0x12}, {"io_write8", 0x320001, 0x34}}},
        {"write16 watchdog: low byte to the odd port",
         [] { slow_write16(0x300000, 0xABCD); },
         {{"io_write8", 0x300000, 0xAB}, {"io_write8", 0x300001, 0xCD}}},
        {"write16 program ROM", [] { slow_write16(0x000000, 0x1234); }, {}},
        {"write16 unmapped", [] { slow_write16(0x800000, 0x1234); }, {}},
        {"write16 system ROM", [] { slow_write16(0xC00000, 0x1234); }, {}},
        {"write8 video: both halves",
         [] { slow_write8(0x3C0001, 0x12); },
         {{"video_reg_write", 0x3C0000, 0x1212}}},
        {"write8 video even", [] { slow_write8(0x3C000C, 0x07); }, {{"video_reg_write", 0x3C000C, 0x0707}}},
        {"write8 palette odd keeps the high byte",
         [] { slow_write8(0x400001, 0xAB); },
         {{"palette_read", 0x400000, 0x5566}, {"palette_write", 0x400000, 0x55AB}}},
        {"write8 palette even keeps the low byte",
         [] { slow_write8(0x400000, 0xCD); },
         {{"palette_read", 0x400000, 0x55AB}, {"palette_write", 0x400000, 0xCDAB}}},
        {"write8 io", [] { slow_write8(0x3A0003, 0x01); }, {{"io_write8", 0x3A0003, 0x01}}},
        {"write8 unmapped", [] { slow_write8(0xF00001, 0x01); }, {}},
    };
    for (const auto& c : cases) {
        device_calls.clear();
        c.access();
        EXPECT_EQ(device_calls, c.expected) << c.name;
    }
    // Both merges have reached entry 0. The word write to 0x400002 went to entry 1 and left it
    // alone.
    EXPECT_EQ(fake_palette_words[0], 0xCDAB);
}

// The bank register belongs to the memory map and not to a device, so a switch leaves no device
// call. A byte write to an odd address inside it works as well as a word write.
TEST_F(slow_paths, window_writes_reach_the_bank_register) {
    slow_write8(0x2FFFF1, 0x01);
    EXPECT_EQ(cpu_state.bank_offset, 0x100000u);
    slow_write16(0x2FFFFE, 0x0000);
    EXPECT_EQ(cpu_state.bank_offset, 0u);
    EXPECT_TRUE(device_calls.empty());
}

// device_calls and the access log are separate records: both accesses reach a device here, yet the
// access log takes entries only during a capture.
TEST_F(slow_paths, nothing_is_logged_outside_a_capture) {
    slow_write16(0x3C0000, 1);
    slow_read8(0x320000);
    EXPECT_EQ(access_log_count, 0u);
}

TEST_F(slow_paths, capture_serves_ram_through_the_saved_tables_and_logs) {
    verify_capture_begin();
    std::vector<uint64_t> log_count_at_device;
    // Noting the length of the access log at each device call shows whether the entry was added
    // before or after the device ran.
    on_device_call = [&](const device_call&) { log_count_at_device.push_back(access_log_count); };

    // The live tables are null now, so these bytes can reach work RAM only through the saved
    // pointers.
    slow_write8(0x100011, 0x5A);
    EXPECT_EQ(work_ram[0x11], 0x5A);
    slow_write16(0x100020, 0xBEEF);
    EXPECT_EQ(work_ram[0x20], 0xBE);
    EXPECT_EQ(work_ram[0x21], 0xEF);
    EXPECT_EQ(slow_read16(0x100020), 0xBEEF);
    EXPECT_EQ(slow_read8(0x100011), 0x5A);
    EXPECT_EQ(slow_read16(0x000080), cart.program_word(0x80));
    // A ROM write is logged, then ignored.
    slow_write16(0x000080, 0x1111);
    // A 16-bit I/O read is two device bytes but one logged word.
    const uint16_t io_word = slow_read16(0x320000);
    // A device read is logged after the device answered, a write before.
    slow_write16(0x3C000C, 0x0007);
    EXPECT_EQ(device_calls.size(), 3u);
    // Six entries precede the I/O read: three writes and three reads of RAM and ROM. Both of its
    // byte calls still see 6, as the word is logged afterwards as the seventh. The video write is
    // already logged as the eighth when its device runs.
    EXPECT_EQ(log_count_at_device, (std::vector<uint64_t>{6, 6, 8}));

    bus_access* log = nullptr;
    const uint64_t count = verify_capture_end(&log);
    ASSERT_EQ(count, 8u);
    // The caller gets access_log itself and not a copy, so the entries have to be read before
    // anything is appended again.
    ASSERT_EQ(log, access_log);
    // The columns are the write flag, the size in bytes, the address and the value.
    const bus_access expected[] = {
        {1, 1, 0x100011, 0x5A},
        {1, 2, 0x100020, 0xBEEF},
        {0, 2, 0x100020, 0xBEEF},
        {0, 1, 0x100011, 0x5A},
        {0, 2, 0x000080, cart.program_word(0x80)},
        {1, 2, 0x000080, 0x1111},
        {0, 2, 0x320000, io_word},
        {1, 2, 0x3C000C, 0x0007},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(log[i].is_write, expected[i].is_write) << i;
        EXPECT_EQ(log[i].size, expected[i].size) << i;
        EXPECT_EQ(log[i].address, expected[i].address) << i;
        EXPECT_EQ(log[i].value, expected[i].value) << i;
    }
    // With the capture over, this read goes through the restored tables and shows that the logged
    // ROM write changed nothing.
    EXPECT_EQ(cpu_read16(0x000080), cart.program_word(0x80));
    EXPECT_EQ(cpu_state.read_pages[0x10], work_ram);
}

// The log keeps the access as it was made, and the device list keeps what the device saw. The
// write is logged as one byte, 0x12 at 0x3C0001, but arrives as the word 0x1212 at 0x3C0000. The
// read logs only the low half, 0x06, of the answer 0x9006.
TEST_F(slow_paths, capture_logs_byte_writes_to_devices_as_bytes) {
    verify_capture_begin();
    slow_write8(0x3C0001, 0x12);
    slow_read8(0x3C0007);
    bus_access* log = nullptr;
    ASSERT_EQ(verify_capture_end(&log), 2u);
    EXPECT_EQ(log[0].is_write, 1);
    EXPECT_EQ(log[0].size, 1);
    EXPECT_EQ(log[0].address, 0x3C0001u);
    EXPECT_EQ(log[0].value, 0x12u);
    EXPECT_EQ(log[1].is_write, 0);
    EXPECT_EQ(log[1].size, 1);
    EXPECT_EQ(log[1].value, fake_video_word(0x3C0006) & 0xFFu);
    EXPECT_EQ(device_calls, (calls{{"video_reg_write", 0x3C0000, 0x1212},
                                   {"video_reg_read", 0x3C0006, fake_video_word(0x3C0006)}}));
}

TEST(access_log, starts_at_4096_records_and_doubles) {
    // Setting the count to 0 empties the log but keeps its buffer and capacity.
    access_log_count = 0;
    const uint64_t start_capacity = access_log_capacity;
    // The first allocation can be seen only if nothing in this process has appended yet; an
    // earlier capture leaves its capacity behind.
    if (start_capacity == 0) {
        access_log_append(0, 2, 0x100000, 1);
        EXPECT_EQ(access_log_capacity, 4096u);
    }
    access_log_count = 0;
    // One append more than 4096 forces the step to 8192. The capacity may already be larger, hence
    // the check for at least that much.
    for (uint32_t i = 0; i < 4097; ++i) access_log_append(1, 1, i, i & 0xFF);
    EXPECT_GE(access_log_capacity, 8192u);
    EXPECT_EQ(access_log_count, 4097u);
    // Entry 4096 is the first beyond the starting capacity, and entry 0 shows that the oldest
    // record survives growth.
    EXPECT_EQ(access_log[4096].address, 4096u);
    EXPECT_EQ(access_log[4096].is_write, 1);
    EXPECT_EQ(access_log[0].address, 0u);
}

} // namespace
