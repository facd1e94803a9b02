// Behaviour the reference renders do not show: the channel mask, reset,
// register and status reads, timers and the host interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kits/ym2610/ym2610.h"
#include "tests/kits_ym2610/chip_fixture.h"

namespace {

struct timer_request {
    uint32_t which;
    int32_t duration;
};

// Records what the chip asks of its host.
class recording_host : public ymfm_interface {
  public:
    std::vector<timer_request> timers;
    std::vector<bool> irq_changes;
    std::vector<std::pair<access_class, uint32_t>> reads;
    bool busy = false;

    void set_timer(uint32_t which, int32_t duration) override { timers.push_back({which, duration}); }
    bool is_busy() override { return busy; }
    void update_irq(bool asserted) override { irq_changes.push_back(asserted); }
    uint8_t external_read(access_class type, uint32_t address) override {
        reads.push_back({type, address});
        return type == access_class::io ? uint8_t(0xa0 + address) : 0x77;
    }
};

struct peaks {
    int32_t left = 0, right = 0, ssg = 0;
};

peaks render(ym2610& chip, uint32_t frames) {
    peaks p;
    for (uint32_t i = 0; i < frames; i++) {
        int32_t out[3];
        chip.generate(out, 1);
        p.left = std::max(p.left, std::abs(out[0]));
        p.right = std::max(p.right, std::abs(out[1]));
        p.ssg = std::max(p.ssg, std::abs(out[2]));
    }
    return p;
}

TEST(ym2610_chip, fidelity_is_the_first_byte) {
    recording_host host;
    ym2610 chip(host, 0x36);
    EXPECT_EQ(static_cast<void*>(&chip.fidelity), static_cast<void*>(&chip));
    EXPECT_EQ(chip.fidelity, 2);
    chip.update_prescale();
    EXPECT_EQ(chip.sample_rate(8000000), 55555u);
}

TEST(ym2610_chip, builds_on_its_interface) {
    recording_host host;
    ym2610 chip(host, 0x36);
    EXPECT_NE(host.engine, nullptr);
}

// Voices 0 and 3 are not fitted on this chip; 1, 2, 4 and 5 are.
TEST(ym2610_chip, channel_mask_silences_unfitted_voices) {
    const struct {
        uint32_t voice;
        bool sounds;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, true}, {5, true}};
    for (const auto& c : cases) {
        recording_host host;
        ym2610 chip(host, 0x36);
        play_voice(chip, c.voice);
        peaks p = render(chip, 2000);
        if (c.sounds) {
            EXPECT_GT(p.left, 1000) << "voice " << c.voice;
            EXPECT_EQ(p.left, p.right) << "voice " << c.voice << " is centred after reset";
        } else {
            EXPECT_EQ(p.left, 0) << "voice " << c.voice;
            EXPECT_EQ(p.right, 0) << "voice " << c.voice;
        }
    }
}

TEST(ym2610_chip, pan_bits_select_the_sides) {
    const struct {
        uint8_t pan;
        bool left, right;
    } cases[] = {{0xc0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};
    for (const auto& c : cases) {
        recording_host host;
        ym2610 chip(host, 0x36);
        write_register(chip, 1, 0xb5, c.pan);
        play_voice(chip, 4);
        peaks p = render(chip, 1000);
        EXPECT_EQ(p.left > 0, c.left) << std::hex << int(c.pan);
        EXPECT_EQ(p.right > 0, c.right) << std::hex << int(c.pan);
    }
}

// Four voices in phase add up past 16 bits; each side saturates instead.
TEST(ym2610_chip, output_sums_saturate_at_16_bits) {
    recording_host host;
    ym2610 chip(host, 0x36);
    for (uint32_t v : {1, 2, 4, 5}) play_voice(chip, v);
    int32_t low[2] = {0, 0}, high[2] = {0, 0};
    for (int i = 0; i < 2000; i++) {
        int32_t out[3];
        chip.generate(out, 1);
        for (int side = 0; side < 2; side++) {
            low[side] = std::min(low[side], out[side]);
            high[side] = std::max(high[side], out[side]);
        }
    }
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(high[side], 32767) << "side " << side;
        EXPECT_EQ(low[side], -32768) << "side " << side;
    }
}

TEST(ym2610_chip, reset_silences_and_clears_everything) {
    recording_host host;
    ym2610 chip(host, 0x36);
    play_voice(chip, 1);
    write_register(chip, 0, 0x00, 0x40); // SSG tone A
    write_register(chip, 0, 0x08, 0x0f);
    write_register(chip, 0, 0x07, 0x3e);
    write_register(chip, 1, 0x01, 0x3f); // ADPCM-A voice 0 over the first 256 bytes
    write_register(chip, 1, 0x08, 0xdf);
    write_register(chip, 1, 0x00, 0x01);
    peaks before = render(chip, 3000);
    ASSERT_GT(before.left, 0);
    ASSERT_GT(before.ssg, 0);
    ASSERT_EQ(chip.read(2) & 1, 1) << "the ADPCM-A voice has ended";

    chip.reset();
    peaks after = render(chip, 3000);
    EXPECT_EQ(after.left, 0);
    EXPECT_EQ(after.right, 0);
    EXPECT_EQ(after.ssg, 0);
    EXPECT_EQ(chip.read(0), 0);
    EXPECT_EQ(chip.read(2), 0);
    for (uint8_t r = 0; r < 0x0e; r++) {
        chip.write(0, r);
        EXPECT_EQ(chip.read(1), 0) << "SSG register " << int(r);
    }
}

TEST(ym2610_chip, register_reads) {
    recording_host host;
    ym2610 chip(host, 0x36);
    // Offset 1 reads back the SSG register at the part A address.
    for (uint8_t r = 0; r < 0x0e; r++) write_register(chip, 0, r, uint8_t(0x10 + r));
    for (uint8_t r = 0; r < 0x0e; r++) {
        chip.write(0, r);
        EXPECT_EQ(chip.read(1), 0x10 + r);
    }
    // This chip has no I/O ports: 0x0E and 0x0F read all ones whatever was
    // written there, without asking the host; 0xFF reads the chip's id;
    // other registers, and offset 3, read 0.
    const struct {
        uint8_t address;
        uint8_t value;
    } others[] = {{0x0e, 0xff}, {0x0f, 0xff}, {0xff, 0x01}, {0x10, 0}, {0x1c, 0}, {0x30, 0}, {0xfe, 0}};
    for (const auto& c : others) {
        write_register(chip, 0, c.address, 0x55);
        EXPECT_EQ(int(chip.read(1)), c.value) << "address " << std::hex << int(c.address);
    }
    EXPECT_TRUE(host.reads.empty()) << "the host was asked";
    EXPECT_EQ(chip.read(3), 0);
    // Busy comes from the host.
    host.busy = true;
    EXPECT_EQ(chip.read(0), 0x80);
}

TEST(ym2610_chip, timers_are_requested_from_the_host) {
    const struct {
        uint8_t na_high, na_low, nb;
        int32_t a_clocks, b_clocks;
    } cases[] = {{0x00, 0, 0x00, 144 * 1024, 2304 * 256},
                 {0xff, 3, 0xff, 144, 2304},
                 {0x80, 1, 0x40, 144 * 511, 2304 * 192}};
    for (const auto& c : cases) {
        recording_host host;
        ym2610 chip(host, 0x36);
        write_register(chip, 0, 0x24, c.na_high);
        write_register(chip, 0, 0x25, c.na_low);
        write_register(chip, 0, 0x26, c.nb);
        write_register(chip, 0, 0x27, 0x0f); // run and enable both
        ASSERT_EQ(host.timers.size(), 2u);
        EXPECT_EQ(host.timers[0].which, 0u);
        EXPECT_EQ(host.timers[0].duration, c.a_clocks);
        EXPECT_EQ(host.timers[1].which, 1u);
        EXPECT_EQ(host.timers[1].duration, c.b_clocks);
        write_register(chip, 0, 0x27, 0x0f); // still running: no new request
        EXPECT_EQ(host.timers.size(), 2u);
        write_register(chip, 0, 0x27, 0x00); // stop both
        ASSERT_EQ(host.timers.size(), 4u);
        EXPECT_EQ(host.timers[2].duration, -1);
        EXPECT_EQ(host.timers[3].duration, -1);
    }
}

TEST(ym2610_chip, timer_flags_status_and_interrupt) {
    recording_host host;
    ym2610 chip(host, 0x36);
    write_register(chip, 0, 0x27, 0x07); // run A and B, flag A only
    host.engine->timer_expired(0);
    EXPECT_EQ(chip.read(0), 0x01);
    ASSERT_FALSE(host.irq_changes.empty());
    EXPECT_TRUE(host.irq_changes.back());
    EXPECT_EQ(host.timers.back().which, 0u) << "timer A reloads";

    host.engine->timer_expired(1); // B overflows with its flag disabled
    EXPECT_EQ(chip.read(0), 0x01);

    write_register(chip, 0, 0x27, 0x1f); // flag B too, reset flag A
    EXPECT_EQ(chip.read(0), 0x00);
    EXPECT_FALSE(host.irq_changes.back());
    host.engine->timer_expired(1);
    EXPECT_EQ(chip.read(0), 0x02);
    write_register(chip, 0, 0x27, 0x2f);
    EXPECT_EQ(chip.read(0), 0x00);
}

// In CSM mode each timer A overflow keys voice 2 on and straight off again.
TEST(ym2610_chip, csm_keys_voice_2_on_timer_a) {
    const struct {
        uint8_t mode;
        bool sounds;
    } cases[] = {{0x81, true}, {0x01, false}, {0x41, false}};
    for (const auto& c : cases) {
        recording_host host;
        ym2610 chip(host, 0x36);
        play_voice(chip, 2);
        write_register(chip, 0, 0x28, 0x02); // key off again: only CSM may sound it
        for (uint8_t op = 0; op < 16; op += 4) write_register(chip, 0, 0x82 + op, 0x0f);
        render(chip, 4000);
        write_register(chip, 0, 0x27, c.mode);
        EXPECT_EQ(render(chip, 100).left, 0) << std::hex << int(c.mode);
        host.engine->timer_expired(0);
        EXPECT_EQ(render(chip, 100).left > 0, c.sounds) << std::hex << int(c.mode);
    }
}

TEST(ym2610_chip, end_flags_masked_by_flag_control) {
    recording_host host;
    ym2610 chip(host, 0x36);
    write_register(chip, 1, 0x00, 0x03); // ADPCM-A voices 0 and 1, one 256-byte block each
    render(chip, 2000);
    EXPECT_EQ(chip.read(2), 0x03);
    write_register(chip, 0, 0x1c, 0x01); // clear and mask voice 0
    EXPECT_EQ(chip.read(2), 0x02);
    write_register(chip, 1, 0x00, 0x01);
    render(chip, 2000);
    EXPECT_EQ(chip.read(2), 0x02) << "a masked voice's end stays hidden";
    write_register(chip, 0, 0x1c, 0x00);
    write_register(chip, 1, 0x00, 0x01);
    render(chip, 2000);
    EXPECT_EQ(chip.read(2), 0x03);
}

// ADPCM-B's end flag stays off the port 2 read while bit 7 of register 0x1C
// masks it; the ADPCM-A bits of the register leave it alone.
TEST(ym2610_chip, adpcm_b_end_flag_masked_on_the_status_read) {
    const struct {
        uint8_t flag_control;
        uint8_t read;
    } cases[] = {{0x00, 0x80}, {0x80, 0x00}, {0x3f, 0x80}};
    for (const auto& c : cases) {
        recording_host host;
        ym2610 chip(host, 0x36);
        write_register(chip, 0, 0x1c, c.flag_control);
        // One 256-byte block at one nibble per sample, no repeat.
        write_registers(chip, {{0, 0x19, 0xff}, {0, 0x1a, 0xff}, {0, 0x10, 0x80}});
        render(chip, 1000);
        EXPECT_EQ(int(chip.read(2)), c.read) << "flag control " << std::hex << int(c.flag_control);
    }
}

TEST(ym2610_chip, sample_memory_access_classes) {
    recording_host host;
    ym2610 chip(host, 0x36);
    write_register(chip, 1, 0x10, 0x34); // ADPCM-A voice 0 from 0x123400
    write_register(chip, 1, 0x18, 0x12);
    write_register(chip, 1, 0x20, 0x34);
    write_register(chip, 1, 0x28, 0x12);
    write_register(chip, 1, 0x00, 0x01);
    write_register(chip, 0, 0x12, 0x78); // ADPCM-B from 0x567800, one nibble per sample
    write_register(chip, 0, 0x13, 0x56);
    write_register(chip, 0, 0x14, 0x78);
    write_register(chip, 0, 0x15, 0x56);
    write_register(chip, 0, 0x19, 0xff);
    write_register(chip, 0, 0x1a, 0xff);
    write_register(chip, 0, 0x10, 0x80);
    render(chip, 10);
    bool saw_a = false, saw_b = false;
    for (const auto& r : host.reads) {
        if (r.first == access_class::adpcm_a)
            saw_a = saw_a || r.second == 0x123400;
        else if (r.first == access_class::adpcm_b)
            saw_b = saw_b || r.second == 0x567800;
        else
            ADD_FAILURE() << "unexpected access class " << int(r.first);
    }
    EXPECT_TRUE(saw_a);
    EXPECT_TRUE(saw_b);
}

} // namespace
