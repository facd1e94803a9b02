// The cartridge's sound data as the generator builds it: the ADPCM encoders
// against the chip kit's own decoders, the samples at their places in the
// sample ROMs, and the tune table read back the way the sound program reads it.
#include <gtest/gtest.h>

#include <cmath>

#include "kits/ym2610/adpcm_a.h"
#include "kits/ym2610/adpcm_b.h"
#include "kits/ym2610/ymfm_interface.h"
#include "testcart/tools/adpcm_encode.h"
#include "testcart/tools/rom_files.h"
#include "testcart/tools/sound_data.h"
#include "testcart/tools/sound_layout.h"

namespace {

using namespace testcart;

// Serves the sample ROMs to the kit as one address space.
class sample_host : public ymfm_interface {
  public:
    explicit sample_host(std::vector<uint8_t> memory) : memory(std::move(memory)) {}
    uint8_t external_read(access_class, uint32_t address) override {
        return address < memory.size() ? memory[address] : 0;
    }
    std::vector<uint8_t> memory;
};

std::vector<uint8_t> sample_space() {
    std::vector<uint8_t> all;
    for (const auto& rom : build_sample_roms()) all.insert(all.end(), rom.begin(), rom.end());
    return all;
}

// How far the decoded values stray from the waveform, relative to its size.
double relative_error(const std::vector<int16_t>& decoded, const std::vector<int16_t>& source) {
    double error = 0, power = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        error += std::pow(double(decoded[i]) - source[i], 2);
        power += std::pow(double(source[i]), 2);
    }
    return std::sqrt(error / power);
}

TEST(SoundData, AdpcmAEncodingFollowsTheWaveformAsTheKitDecodesIt) {
    const auto source = adpcm_a_waveform();
    ASSERT_EQ(source.size(), adpcm_a_sample.bytes * 2);
    const auto bytes = encode_adpcm_a(source);
    ASSERT_EQ(bytes.size(), adpcm_a_sample.bytes);
    const auto predicted = decode_adpcm_a(bytes);
    EXPECT_LT(relative_error(predicted, source), 0.1);

    // The kit's voice 0 plays the sample from its place at full level: after
    // each nibble it outputs the accumulator x 7.5, in steps of 4.
    sample_host host(sample_space());
    adpcm_a_unit unit(host);
    unit.reset();
    unit.write(0x01, 0x3F);
    unit.write(0x08, 0xC0 | 0x1F);
    unit.write(0x10, uint8_t(adpcm_a_sample.start_block()));
    unit.write(0x18, uint8_t(adpcm_a_sample.start_block() >> 8));
    unit.write(0x20, uint8_t(adpcm_a_sample.end_block()));
    unit.write(0x28, uint8_t(adpcm_a_sample.end_block() >> 8));
    unit.write(0x00, 0x01);
    for (size_t i = 0; i < predicted.size(); ++i) {
        unit.clock();
        int32_t left = 0, right = 0;
        unit.output(left, right);
        ASSERT_EQ(left, (predicted[i] * 240 >> 5) & ~3) << "nibble " << i;
        ASSERT_EQ(right, left);
    }
    unit.clock();
    EXPECT_EQ(unit.end_flags(), 0x01) << "the voice ends after the sample's last block";
}

TEST(SoundData, AdpcmBEncodingFollowsTheWaveformAsTheKitDecodesIt) {
    const auto source = adpcm_b_waveform();
    ASSERT_EQ(source.size(), adpcm_b_sample.bytes * 2);
    const auto bytes = encode_adpcm_b(source);
    ASSERT_EQ(bytes.size(), adpcm_b_sample.bytes);
    const auto predicted = decode_adpcm_b(bytes);
    EXPECT_LT(relative_error(predicted, source), 0.1);

    sample_host host(sample_space());
    adpcm_b_unit unit(host);
    unit.reset();
    unit.write(0x11, 0xC0);
    unit.write(0x12, uint8_t(adpcm_b_sample.start_block()));
    unit.write(0x13, uint8_t(adpcm_b_sample.start_block() >> 8));
    unit.write(0x14, uint8_t(adpcm_b_sample.end_block()));
    unit.write(0x15, uint8_t(adpcm_b_sample.end_block() >> 8));
    unit.write(0x19, uint8_t(adpcm_b_delta_n));
    unit.write(0x1A, uint8_t(adpcm_b_delta_n >> 8));
    unit.write(0x1B, adpcm_b_level);
    unit.write(0x10, 0x80);
    // Nibble k is decoded in the last frame of its stretch; there the
    // interpolation still stands wholly on the value before it, nibble k - 1's.
    // The slot of the last nibble ends the sample.
    constexpr size_t frames_per_nibble = 0x10000 / adpcm_b_delta_n;
    for (size_t k = 0; k + 1 < predicted.size(); ++k) {
        int32_t left = 0, right = 0;
        for (size_t f = 0; f < frames_per_nibble; ++f) {
            left = right = 0;
            unit.generate(left, right);
        }
        ASSERT_EQ(left, k ? predicted[k - 1] * adpcm_b_level >> 9 : 0) << "nibble " << k;
        ASSERT_EQ(right, left);
    }
    EXPECT_FALSE(unit.ended());
    for (size_t f = 0; f < frames_per_nibble; ++f) {
        int32_t left = 0, right = 0;
        unit.generate(left, right);
    }
    EXPECT_TRUE(unit.ended());
}

TEST(SoundData, SamplesLieAtTheirPlacesAndTheRestIsSilence) {
    const auto roms = build_sample_roms();
    for (const auto& rom : roms) ASSERT_EQ(rom.size(), sample_rom_bytes);
    const auto space = sample_space();
    const auto a = encode_adpcm_a(adpcm_a_waveform());
    const auto b = encode_adpcm_b(adpcm_b_waveform());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), space.begin() + adpcm_a_sample.address));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), space.begin() + adpcm_b_sample.address));
    EXPECT_LT(adpcm_a_sample.address, sample_rom_bytes) << "ADPCM-A in 563-v1.v1";
    size_t nonzero = 0;
    for (uint8_t byte : space) nonzero += byte != 0;
    size_t in_samples = 0;
    for (uint8_t byte : a) in_samples += byte != 0;
    for (uint8_t byte : b) in_samples += byte != 0;
    EXPECT_EQ(nonzero, in_samples);
}

// Reads the table the way the sound program does: waits move the tick on.
std::vector<tune_event> read_tune(const std::vector<uint8_t>& table) {
    std::vector<tune_event> events;
    int tick = 0;
    for (size_t i = 0; i < table.size();) {
        const auto op = tune_op(table[i++]);
        tune_event e{tick, op};
        switch (op) {
        case tune_op::wait: tick += table[i++]; continue;
        case tune_op::note:
            e.voice = table[i];
            e.fm = {uint16_t((table[i + 1] & 7) << 8 | table[i + 2]), uint8_t(table[i + 1] >> 3)};
            i += 3;
            break;
        case tune_op::off:
        case tune_op::adpcm_a: e.voice = table[i++]; break;
        case tune_op::pan:
            e.voice = table[i];
            e.value = table[i + 1];
            i += 2;
            break;
        case tune_op::ssg:
            e.value = uint16_t(table[i] | table[i + 1] << 8);
            e.level = table[i + 2];
            i += 3;
            break;
        case tune_op::adpcm_b:
        case tune_op::end: break;
        }
        events.push_back(e);
    }
    return events;
}

TEST(SoundData, TuneTableReadsBackAsTheTuneWithItsTicks) {
    const auto table = build_tune_table();
    const auto events = read_tune(table);
    ASSERT_EQ(events.size(), std::size(tune_events));
    for (size_t k = 0; k < events.size(); ++k) {
        const tune_event& want = tune_events[k];
        const tune_event& got = events[k];
        EXPECT_EQ(got.tick, want.tick) << "event " << k;
        EXPECT_EQ(got.op, want.op) << "event " << k;
        EXPECT_EQ(got.voice, want.voice) << "event " << k;
        EXPECT_EQ(got.fm.fnumber, want.fm.fnumber) << "event " << k;
        EXPECT_EQ(got.fm.block, want.fm.block) << "event " << k;
        EXPECT_EQ(got.value, want.value) << "event " << k;
        EXPECT_EQ(got.level, want.level) << "event " << k;
    }
    EXPECT_EQ(events.back().op, tune_op::end);
    EXPECT_EQ(events.back().tick, tune_ticks);
    EXPECT_LE(table.size(), 0x4000u) << "the table fits its window";
}

TEST(SoundLayout, NotesAreInTuneAndEachMeasuredSectionPlaysAlone) {
    EXPECT_NEAR(hz_of(fm_solo_note), 440.0, 440.0 * 0.001);
    EXPECT_NEAR(hz_of(pan_note), 659.26, 659.26 * 0.001);
    EXPECT_LT(fm_solo_note.fnumber, 2048);
    EXPECT_GE(fm_solo_note.fnumber, 1024) << "the finest block that holds the note";
    // Each sample ends at least a tick before the next section starts.
    EXPECT_LE(adpcm_a_tick * tick_frames + adpcm_a_frames + tick_frames, adpcm_b_tick * tick_frames);
    EXPECT_LE(adpcm_b_tick * tick_frames + adpcm_b_frames + tick_frames, pan_tick * tick_frames);
    EXPECT_LT(fm_solo_tick + fm_solo_ticks, ssg_solo_tick);
    EXPECT_LT(ssg_solo_tick + ssg_solo_ticks, adpcm_a_tick);
    EXPECT_LT(pan_tick + pan_ticks, melody_tick);
    // The tune's bank lies beyond the Z80's linear view of its ROM.
    EXPECT_GE(tune_rom_offset, 0x10000u);
    EXPECT_LT(tune_rom_offset + 0x4000, sound_rom_bytes + 1);
}

} // namespace
