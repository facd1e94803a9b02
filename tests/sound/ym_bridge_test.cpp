// The bridge: the sample ROMs as one address space for the ADPCM units, the
// mix of the chip's outputs into clamped stereo frames, and the calls that
// pass through to the chip.
#include <gtest/gtest.h>

#include "sound/ym_bridge.h"
#include "tests/kits_ym2610/chip_fixture.h"
#include "tests/sound/sound_fixture.h"

namespace {

std::vector<uint8_t*> block_pointers(std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<uint8_t*> pointers;
    for (auto& block : blocks) pointers.push_back(block.data());
    return pointers;
}

std::vector<uint64_t> block_sizes(const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<uint64_t> sizes;
    for (const auto& block : blocks) sizes.push_back(block.size());
    return sizes;
}

// Each block filled with its own number + 1, so a read tells which block served it.
std::vector<std::vector<uint8_t>> numbered_blocks(std::initializer_list<uint64_t> sizes) {
    std::vector<std::vector<uint8_t>> blocks;
    for (uint64_t size : sizes) blocks.emplace_back(size, uint8_t(blocks.size() + 1));
    return blocks;
}

TEST(ym_bridge, sample_blocks_form_one_address_space) {
    auto blocks = numbered_blocks({0x200000, 0x100000});
    blocks[1][0] = 0xB0;
    blocks[0][0x1FFFFF] = 0xAF;
    blocks[1][0xFFFFF] = 0xBF;
    auto pointers = block_pointers(blocks);
    auto sizes = block_sizes(blocks);
    ym_bridge_create(pointers.data(), sizes.data(), 2);
    ymfm_interface& host = *ym_bridge_instance;
    const struct {
        access_class type;
        uint32_t address;
        uint8_t value;
    } cases[] = {
        {access_class::adpcm_a, 0x000000, 1},    {access_class::adpcm_a, 0x1FFFFF, 0xAF},
        {access_class::adpcm_a, 0x200000, 0xB0}, {access_class::adpcm_b, 0x200001, 2},
        {access_class::adpcm_b, 0x2FFFFF, 0xBF}, {access_class::adpcm_a, 0x300000, 0},
        {access_class::adpcm_b, 0xFFFFFFFF, 0},  {access_class::io, 0x000000, 0},
        {access_class::io, 0x200000, 0},         {access_class(3), 0x000000, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(host.external_read(k.type, k.address), k.value)
            << "class " << int(k.type) << " address " << std::hex << k.address;
}

TEST(ym_bridge, create_keeps_at_most_eight_blocks) {
    auto blocks = numbered_blocks({16, 16, 16, 16, 16, 16, 16, 16, 16});
    auto pointers = block_pointers(blocks);
    auto sizes = block_sizes(blocks);
    ym_bridge_create(pointers.data(), sizes.data(), 9);
    EXPECT_EQ(ym_bridge_instance->rom_count, 8);
    EXPECT_EQ(ym_bridge_instance->read_sample_rom(access_class::adpcm_a, 8 * 16 - 1), 8);
    EXPECT_EQ(ym_bridge_instance->read_sample_rom(access_class::adpcm_a, 8 * 16), 0)
        << "the ninth is not kept";
}

TEST(ym_bridge, create_without_blocks_reads_zero_everywhere) {
    auto blocks = numbered_blocks({16});
    auto pointers = block_pointers(blocks);
    auto sizes = block_sizes(blocks);
    ym_bridge_create(pointers.data(), sizes.data(), 1);
    ASSERT_EQ(ym_bridge_instance->read_sample_rom(access_class::adpcm_a, 0), 1);
    vantrel_ym* const first = ym_bridge_instance;
    ym_bridge_create(nullptr, nullptr, 0);
    EXPECT_EQ(ym_bridge_instance, first) << "one instance for the whole run";
    EXPECT_EQ(ym_bridge_instance->rom_count, 0);
    for (uint32_t address : {0u, 15u, 16u, 0x100000u})
        EXPECT_EQ(ym_bridge_instance->external_read(access_class::adpcm_a, address), 0);
}

TEST(ym_bridge, kit_services_are_declined) {
    ym_bridge_create(nullptr, nullptr, 0);
    ymfm_interface& host = *ym_bridge_instance;
    host.set_timer(0, 1000);
    host.set_busy_end(192);
    EXPECT_FALSE(host.is_busy());
    host.update_irq(true);
    host.external_write(access_class::adpcm_a, 0, 0x55);
    EXPECT_EQ(ym_bridge_read(0) & 0x80, 0) << "status never busy";
}

TEST(ym_bridge, mix_adds_the_ssg_to_both_sides_and_clamps) {
    const struct {
        int32_t output[3];
        int16_t left, right;
    } cases[] = {
        {{30000, 0, 5000}, 32767, 5000},  {{-40000, -40000, 0}, -32768, -32768},
        {{100, -200, 50}, 150, -150},     {{32767, -32768, 0}, 32767, -32768},
        {{0, 0, -32769}, -32768, -32768}, {{2147483647, -2147483647 - 1, 2147483647}, 32767, -1},
    };
    for (const auto& k : cases) {
        const stereo_frame frame = ym_bridge_mix(k.output);
        EXPECT_EQ(frame.left, k.left) << k.output[0] << " " << k.output[2];
        EXPECT_EQ(frame.right, k.right) << k.output[1] << " " << k.output[2];
    }
}

TEST(ym_bridge, render_writes_one_chip_frame_per_stereo_frame) {
    ym_bridge_create(nullptr, nullptr, 0);
    reference_chip reference;
    for (auto [reg, value] : {std::pair<uint8_t, uint8_t>{0x00, 0x20}, {0x07, 0x3E}, {0x08, 0x0C}}) {
        ym_bridge_write(0, reg);
        ym_bridge_write(1, value);
        reference.write(0, reg, value);
    }
    std::vector<stereo_frame> frames(600, stereo_frame{1, 1});
    ym_bridge_render(frames.data(), 300);
    ym_bridge_render(frames.data() + 300, 300);
    const auto expected = reference.render(600);
    bool any_sound = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].left, expected[i].left) << i;
        ASSERT_EQ(frames[i].right, expected[i].right) << i;
        any_sound = any_sound || frames[i].left != 0;
    }
    EXPECT_TRUE(any_sound);
    // A reset silences the chip again.
    ym_bridge_reset();
    ym_bridge_render(frames.data(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frames[i].left, 0);
}

// The chip has FM voices 1, 2, 4 and 5; a driver that keys voice 0 or 3 on
// gets no sound from it. Each voice is keyed on in the bridge's chip and
// heard through the bridge's render.
TEST(ym_bridge, only_the_four_fitted_fm_voices_sound) {
    const struct {
        int voice;
        bool sounds;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, true}, {5, true}};
    for (const auto& c : cases) {
        ym_bridge_create(nullptr, nullptr, 0);
        play_voice(ym_bridge_instance->chip, uint32_t(c.voice));
        std::vector<stereo_frame> frames(2000);
        ym_bridge_render(frames.data(), frames.size());
        int sounding = 0;
        for (const stereo_frame& f : frames) sounding += f.left != 0 || f.right != 0;
        if (c.sounds)
            EXPECT_GT(sounding, 1000) << "voice " << c.voice;
        else
            EXPECT_EQ(sounding, 0) << "voice " << c.voice;
    }
}

// Sample memory as one flat array, for a reference chip.
struct flat_samples : ymfm_interface {
    std::vector<uint8_t> bytes;
    uint8_t external_read(access_class type, uint32_t address) override {
        return type == access_class::adpcm_a && address < bytes.size() ? bytes[address] : 0;
    }
};

// Voice 0 at full level on both sides from block `start` to block `end`
// (256-byte units, the end block included), then key on.
std::vector<stereo_frame> render_adpcm_a(ym2610& chip, size_t count, uint16_t start, uint16_t end) {
    const std::pair<uint8_t, uint8_t> writes[] = {{0x01, 0x3F},
                                                  {0x08, 0xDF},
                                                  {0x10, uint8_t(start)},
                                                  {0x18, uint8_t(start >> 8)},
                                                  {0x20, uint8_t(end)},
                                                  {0x28, uint8_t(end >> 8)},
                                                  {0x00, 0x01}};
    for (auto [reg, value] : writes) chip.write(2, reg), chip.write(3, value);
    return render_chip(chip, count);
}

TEST(ym_bridge, adpcm_a_reads_its_samples_through_the_bridge) {
    // Bytes 0x200-0x2FF of the address space lie in the second block.
    auto blocks = numbered_blocks({0x100, 0x200});
    for (size_t i = 0; i < blocks[1].size(); ++i) blocks[1][i] = uint8_t(i * 37 + 11);
    auto pointers = block_pointers(blocks);
    auto sizes = block_sizes(blocks);
    ym_bridge_create(pointers.data(), sizes.data(), 2);
    const auto frames = render_adpcm_a(ym_bridge_instance->chip, 2000, 2, 2);

    flat_samples same;
    same.bytes = blocks[0];
    same.bytes.insert(same.bytes.end(), blocks[1].begin(), blocks[1].end());
    ym2610 same_chip(same, 0x36);
    const auto expected = render_adpcm_a(same_chip, 2000, 2, 2);
    flat_samples other;
    other.bytes.assign(0x300, 0x00);
    ym2610 other_chip(other, 0x36);
    const auto from_zeros = render_adpcm_a(other_chip, 2000, 2, 2);

    int differences_from_zeros = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].left, expected[i].left) << i;
        ASSERT_EQ(frames[i].right, expected[i].right) << i;
        differences_from_zeros += frames[i].left != from_zeros[i].left;
    }
    EXPECT_GT(differences_from_zeros, 100) << "the sample data shapes the output";
    EXPECT_EQ(ym_bridge_read(2) & 0x01, 0x01) << "voice 0 reached its end";
}

// A voice whose start lies above its end plays on past the top of the 24-bit
// byte space before it ends: the sample addresses above 16 MB lie past every
// block and read 0, not the bytes at the bottom of the first block.
TEST(ym_bridge, adpcm_a_reads_above_16_mb_give_zero) {
    auto blocks = numbered_blocks({0x100, 0x200});
    auto pointers = block_pointers(blocks);
    auto sizes = block_sizes(blocks);
    ym_bridge_create(pointers.data(), sizes.data(), 2);
    // Blocks 0xFFFF and then, past 16 MB, 0x10000: 3072 frames.
    const auto frames = render_adpcm_a(ym_bridge_instance->chip, 3200, 0xFFFF, 0x0000);

    flat_samples zeros;
    ym2610 zeros_chip(zeros, 0x36);
    const auto expected = render_adpcm_a(zeros_chip, 3200, 0xFFFF, 0x0000);
    bool any_sound = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].left, expected[i].left) << i;
        ASSERT_EQ(frames[i].right, expected[i].right) << i;
        any_sound = any_sound || frames[i].left != 0;
    }
    EXPECT_TRUE(any_sound) << "zero bytes still step the decoder";
    EXPECT_EQ(ym_bridge_read(2) & 0x01, 0x01) << "voice 0 reached its end";
}

} // namespace
