// ADPCM-A and ADPCM-B at the moments the reference renders pass too quickly
// to show: a dump, a stop, a level or pan change of a stopped voice; the
// levels after reset; the bytes a sample reads up to its live end; the end
// flags around the writes that clear them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/kits_ym2610/chip_fixture.h"

namespace {

// ADPCM-B over one 256-byte block at one nibble per sample, both sides, full
// level. Every byte is 0x77, so the decoder saturates at +32767 long before
// the end of the 512 nibbles.
void start_adpcm_b(ym2610& chip, bool repeat) {
    write_registers(chip, {{0, 0x12, 0x00},
                           {0, 0x13, 0x00},
                           {0, 0x14, 0x00},
                           {0, 0x15, 0x00},
                           {0, 0x19, 0xff},
                           {0, 0x1a, 0xff},
                           {0, 0x1b, 0xff},
                           {0, 0x11, 0xc0}});
    write_register(chip, 0, 0x10, repeat ? 0x90 : 0x80);
}

// The saturated decoder at full level: 32767 * 255 >> 9.
constexpr int32_t saturated_full_level = 16319;

// A stopped ADPCM-B keeps sending its last value, scaled by the level
// register as it stands and sent to the sides the pan register selects.
TEST(ym2610_adpcm_b, stop_holds_the_last_value_under_the_current_level_and_pan) {
    const struct {
        const char* name;
        register_write after_stop;
        int32_t left, right;
    } cases[] = {
        {"held", {0, 0x1b, 0xff}, saturated_full_level, saturated_full_level},
        {"level halved", {0, 0x1b, 0x80}, 32767 * 0x80 >> 9, 32767 * 0x80 >> 9},
        {"panned left", {0, 0x11, 0x80}, saturated_full_level, 0},
        {"reset clears the decoder", {0, 0x10, 0x01}, 0, 0},
    };
    for (const auto& c : cases) {
        filled_host host;
        ym2610 chip(host, 0x36);
        start_adpcm_b(chip, true);
        ASSERT_EQ(render_column(chip, 300, 0).back(), saturated_full_level) << c.name;
        write_register(chip, 0, 0x10, 0x00); // stop
        write_register(chip, c.after_stop.part, c.after_stop.reg, c.after_stop.data);
        for (int i = 0; i < 1000; i++) {
            int32_t out[3];
            chip.generate(out, 1);
            ASSERT_EQ(out[0], c.left) << c.name << ", frame " << i;
            ASSERT_EQ(out[1], c.right) << c.name << ", frame " << i;
        }
    }
}

// Running off the end without repeat clears the decoder instead: silence,
// and the end flag.
TEST(ym2610_adpcm_b, end_without_repeat_falls_silent) {
    filled_host host;
    ym2610 chip(host, 0x36);
    start_adpcm_b(chip, false);
    std::vector<int32_t> left = render_column(chip, 600, 0);
    EXPECT_EQ(left[300], saturated_full_level);
    EXPECT_EQ(left.back(), 0);
    EXPECT_EQ(chip.read(2), 0x80);
}

// A dumped ADPCM-A voice goes on sounding until its next decode slot, one
// every three samples.
TEST(ym2610_adpcm_a, dump_takes_effect_at_the_next_decode_slot) {
    filled_host host;
    ym2610 chip(host, 0x36);
    write_registers(chip, {{1, 0x01, 0x3f}, {1, 0x08, 0xdf}, {1, 0x20, 0x10}, {1, 0x00, 0x01}});
    // The value changes at every slot; stop right after one.
    std::vector<int32_t> left = render_column(chip, 30, 0);
    int32_t value = left.back();
    while ((left = render_column(chip, 1, 0)).back() == value) {
    }
    value = left.back();
    ASSERT_NE(value, 0);
    write_register(chip, 1, 0x00, 0x81);
    EXPECT_EQ(render_column(chip, 3, 0), (std::vector<int32_t>{value, value, 0}));
    EXPECT_EQ(render_peak(chip, 100, 0), 0);
}

// The end flags on port 2 around the writes that clear them. An ADPCM-A end
// that comes while its 0x1C bit hides it is recorded and shows once the bit
// is 0; a 0x1C write with the bit set clears it once, at the write. Every
// write of ADPCM-B's 0x10 clears its end, which port 2 shows as of the last
// generated frame; a 0x1C write with bit 7 clears it at once.
TEST(ym2610_adpcm, end_flags_around_the_writes_that_clear_them) {
    const struct {
        const char* name;
        bool is_a;       // ADPCM-A voice 0, else ADPCM-B
        uint8_t control; // 0x1C while the sample plays and ends
        std::vector<register_write> after_end;
        uint8_t at_once, later; // port 2 straight after those writes, and one frame later
    } cases[] = {
        {"A end hidden, then shown", true, 0x01, {{0, 0x1c, 0x00}}, 0x01, 0x01},
        {"A end hidden, cleared by its bit again",
         true,
         0x01,
         {{0, 0x1c, 0x01}, {0, 0x1c, 0x00}},
         0x00,
         0x00},
        {"A end cleared by its 0x1C bit", true, 0x00, {{0, 0x1c, 0x01}, {0, 0x1c, 0x00}}, 0x00, 0x00},
        {"A end kept by another voice's bit", true, 0x00, {{0, 0x1c, 0x02}, {0, 0x1c, 0x00}}, 0x01, 0x01},
        {"B stop", false, 0x00, {{0, 0x10, 0x00}}, 0x80, 0x00},
        {"B restart", false, 0x00, {{0, 0x10, 0x80}}, 0x80, 0x00},
        {"B restart with repeat", false, 0x00, {{0, 0x10, 0x90}}, 0x80, 0x00},
        {"B reset", false, 0x00, {{0, 0x10, 0x01}}, 0x80, 0x00},
        {"B start and reset", false, 0x00, {{0, 0x10, 0x81}}, 0x80, 0x00},
        {"B end hidden, then shown", false, 0x80, {{0, 0x1c, 0x00}}, 0x80, 0x80},
        {"B end cleared by 0x1C bit 7", false, 0x00, {{0, 0x1c, 0x80}, {0, 0x1c, 0x00}}, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        filled_host host;
        ym2610 chip(host, 0x36);
        write_register(chip, 0, 0x1c, c.control);
        // One 256-byte block: 1536 frames for ADPCM-A, about 512 for ADPCM-B
        // at one nibble per sample.
        if (c.is_a)
            write_register(chip, 1, 0x00, 0x01);
        else
            write_registers(chip, {{0, 0x19, 0xff}, {0, 0x1a, 0xff}, {0, 0x10, 0x80}});
        render_column(chip, 2000, 0);
        const uint8_t flag = c.is_a ? 0x01 : 0x80;
        ASSERT_EQ(int(chip.read(2)), flag & ~c.control) << c.name << ": before";
        write_registers(chip, c.after_end);
        EXPECT_EQ(int(chip.read(2)), c.at_once) << c.name << ": at once";
        render_column(chip, 1, 0);
        EXPECT_EQ(int(chip.read(2)), c.later) << c.name << ": a frame later";
    }
}

} // namespace

// Level and pan registers 0x08-0x0D hold 0xDF after reset: a voice keyed
// without writing them plays at full level on both sides, as one keyed with
// 0xDF written does, also after a reset that undoes an earlier write.
TEST(ym2610_adpcm_a, level_and_pan_start_at_full_level_on_both_sides) {
    const std::vector<register_write> key_voice_3 = {{1, 0x01, 0x3f}, {1, 0x00, 0x08}};
    filled_host written_host;
    ym2610 written(written_host, 0x36);
    write_register(written, 1, 0x0b, 0xdf);
    write_registers(written, key_voice_3);
    const std::vector<int32_t> left = render_column(written, 600, 0);
    ASSERT_GT(*std::max_element(left.begin(), left.end()), 1000);

    const struct {
        const char* name;
        bool write_zero_before_reset;
    } cases[] = {{"never written", false}, {"written 0, then reset", true}};
    for (const auto& c : cases) {
        filled_host host;
        ym2610 chip(host, 0x36);
        if (c.write_zero_before_reset) {
            write_register(chip, 1, 0x0b, 0x00);
            chip.reset();
        }
        write_registers(chip, key_voice_3);
        for (uint32_t i = 0; i < 600; i++) {
            int32_t out[3];
            chip.generate(out, 1);
            ASSERT_EQ(out[0], left[i]) << c.name << ", frame " << i;
            ASSERT_EQ(out[1], left[i]) << c.name << ", frame " << i;
        }
    }
}

// Records the sample-memory reads of one access class.
class address_log_host : public ymfm_interface {
  public:
    explicit address_log_host(access_class logged) : logged(logged) {}
    std::vector<uint32_t> addresses;
    uint8_t external_read(access_class type, uint32_t address) override {
        if (type == logged) addresses.push_back(address);
        return 0x17;
    }

  private:
    access_class logged;
};

enum class adpcm { a, b };

// ADPCM-A voice 0 or ADPCM-B, repeat off, at one nibble per decode slot.
void set_start_end(ym2610& chip, adpcm unit, uint16_t start, uint16_t end) {
    if (unit == adpcm::a)
        write_registers(chip, {{1, 0x10, uint8_t(start)},
                               {1, 0x18, uint8_t(start >> 8)},
                               {1, 0x20, uint8_t(end)},
                               {1, 0x28, uint8_t(end >> 8)}});
    else
        write_registers(chip, {{0, 0x12, uint8_t(start)},
                               {0, 0x13, uint8_t(start >> 8)},
                               {0, 0x14, uint8_t(end)},
                               {0, 0x15, uint8_t(end >> 8)},
                               {0, 0x19, 0xff},
                               {0, 0x1a, 0xff}});
}

void set_end(ym2610& chip, adpcm unit, uint16_t end) {
    if (unit == adpcm::a)
        write_registers(chip, {{1, 0x20, uint8_t(end)}, {1, 0x28, uint8_t(end >> 8)}});
    else
        write_registers(chip, {{0, 0x14, uint8_t(end)}, {0, 0x15, uint8_t(end >> 8)}});
}

// Where a sample reads and where it ends (start and end in 256-byte blocks,
// the end block included): the end registers are read while it plays, and
// an end below the address is reached only after the address goes round.
// ADPCM-A's byte address counts on upward, its end compared in the low 20
// bits (1 MB), so the top four bits of start and end take no part; ADPCM-B's
// wraps at 24 bits.
TEST(ym2610_adpcm, sample_reads_run_from_the_start_to_the_live_end) {
    constexpr uint32_t no_change = 0x10000;
    constexpr uint32_t no_read = 0xffffffff;
    const struct {
        const char* name;
        adpcm unit;
        uint16_t start, end;
        uint32_t new_end; // written 120 frames after the key-on, or no_change
        bool ends;        // within 6000 frames
        uint32_t last;    // the last byte read when it ends, or no_read
    } cases[] = {
        {"A start above end passes 16 MB", adpcm::a, 0xffff, 0x0000, no_change, true, 0x10000ff},
        {"A start above end passes 1 MB", adpcm::a, 0x0fff, 0x0000, no_change, true, 0x1000ff},
        {"A top four bits differ: one block", adpcm::a, 0xf709, 0x0709, no_change, true, 0xf709ff},
        {"A end one below the start in 20 bits", adpcm::a, 0xa37a, 0x0379, no_change, true, no_read},
        {"A end raised", adpcm::a, 0x0010, 0x0010, 0x0012, true, 0x12ff},
        {"A end lowered", adpcm::a, 0x0010, 0x0012, 0x0010, true, 0x10ff},
        {"A end lowered behind the address", adpcm::a, 0x0010, 0x0012, 0x000f, false, 0},
        {"B start above end wraps", adpcm::b, 0xffff, 0x0000, no_change, true, 0x0000ff},
        {"B end raised", adpcm::b, 0x0010, 0x0010, 0x0012, true, 0x12ff},
        {"B end lowered", adpcm::b, 0x0010, 0x0012, 0x0010, true, 0x10ff},
        {"B end lowered behind the address", adpcm::b, 0x0010, 0x0012, 0x000f, false, 0},
    };
    for (const auto& c : cases) {
        const bool is_a = c.unit == adpcm::a;
        address_log_host host(is_a ? access_class::adpcm_a : access_class::adpcm_b);
        ym2610 chip(host, 0x36);
        set_start_end(chip, c.unit, c.start, c.end);
        write_register(chip, is_a ? 1 : 0, is_a ? 0x00 : 0x10, is_a ? 0x01 : 0x80);
        render_column(chip, 120, 0);
        if (c.new_end != no_change) set_end(chip, c.unit, uint16_t(c.new_end));
        render_column(chip, 6000, 0);

        const std::vector<uint32_t>& a = host.addresses;
        const uint8_t flag = is_a ? 0x01 : 0x80;
        if (c.last == no_read) { // stops at its first decode slot
            EXPECT_TRUE(a.empty()) << c.name << ": " << a.size() << " reads";
            EXPECT_EQ(int(chip.read(2)), flag) << c.name;
            continue;
        }
        if (a.size() < 256) {
            ADD_FAILURE() << c.name << ": " << a.size() << " reads";
            continue;
        }
        EXPECT_EQ(a.front(), uint32_t(c.start) << 8) << c.name;
        const uint32_t address_mask = is_a ? 0xffffffff : 0xffffff;
        size_t run = 1; // reads in one unbroken ascending run
        while (run < a.size() && a[run] == ((a[run - 1] + 1) & address_mask)) run++;
        EXPECT_EQ(run, a.size()) << c.name << ": the reads jump after " << std::hex << a[run - 1];
        if (c.ends) {
            EXPECT_EQ(a.back(), c.last) << c.name;
            EXPECT_EQ(int(chip.read(2)), flag) << c.name;
        } else {
            EXPECT_GT(a.back(), 0x12ffu) << c.name << " plays on past both ends";
            EXPECT_EQ(int(chip.read(2)), 0) << c.name;
        }
    }
}
