// The one address latch of both parts: a data write lands only through the
// data port of the part whose address port wrote the latch, and port 1 reads
// only what a part A address selects.
#include <gtest/gtest.h>

#include <vector>

#include "kits/ym2610/ym2610.h"
#include "tests/kits_ym2610/chip_fixture.h"

namespace {

struct port_write {
    uint8_t port; // 0 part A address, 1 part A data, 2 part B address, 3 part B data
    uint8_t data;
};

// Each case writes through the ports and then reads port 1 at once.
TEST(ym2610_address_latch, port_1_shows_where_the_data_went) {
    const struct {
        const char* name;
        std::vector<port_write> writes;
        uint8_t read;
    } cases[] = {
        {"a part A pair lands", {{0, 0x05}, {1, 0x0a}, {0, 0x05}}, 0x0a},
        {"the latch stays for more data", {{0, 0x05}, {1, 0x0a}, {1, 0x0b}}, 0x0b},
        {"part A data after a part B address is dropped", {{0, 0x05}, {2, 0x05}, {1, 0x0a}, {0, 0x05}}, 0x00},
        // An interrupt between the address and the data of a part A pair: the
        // part B pair in between takes the latch, so the late data byte is lost.
        {"an interrupted pair is lost", {{0, 0x05}, {2, 0x10}, {3, 0x00}, {1, 0x0a}, {0, 0x05}}, 0x00},
        {"port 1 reads 0 under a part B address", {{0, 0x05}, {1, 0x0a}, {2, 0x05}}, 0x00},
        {"even the id", {{0, 0xff}, {2, 0xff}}, 0x00},
    };
    for (const auto& c : cases) {
        filled_host host;
        ym2610 chip(host, 0x36);
        for (const auto& w : c.writes) chip.write(w.port, w.data);
        EXPECT_EQ(int(chip.read(1)), c.read) << c.name;
    }
}

// Part B data after a part A address is dropped the same way: the key-on of
// an ADPCM-A voice never starts it, so its end flag never rises.
TEST(ym2610_address_latch, part_b_data_after_a_part_a_address_is_dropped) {
    const struct {
        const char* name;
        std::vector<port_write> key_on;
        uint8_t flags;
    } cases[] = {
        {"a part B pair lands", {{2, 0x00}, {3, 0x01}}, 0x01},
        // Part A's address 0x00 names the key-on register too, in part B.
        {"dropped", {{2, 0x00}, {0, 0x00}, {3, 0x01}}, 0x00},
    };
    for (const auto& c : cases) {
        filled_host host;
        ym2610 chip(host, 0x36);
        for (const auto& w : c.key_on) chip.write(w.port, w.data);
        render_column(chip, 2000, 0); // one 256-byte block takes 1536 frames
        EXPECT_EQ(int(chip.read(2)), c.flags) << c.name;
    }
}

} // namespace
