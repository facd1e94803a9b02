// The sound data of the test cartridge, built from sound_layout.h: the tune
// table for the banked area of the sound program ROM, the two synthetic
// waveforms and the sample ROMs that hold them ADPCM-encoded.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace testcart {

inline constexpr int sample_rom_count = 3;

// The tune's events as the sound program reads them from its bank window,
// with a wait before each event that comes later than the one before.
std::vector<uint8_t> build_tune_table();

// The source waveforms, one value per nibble: a falling chirp for ADPCM-A
// (12-bit values) and a two-tone chime for ADPCM-B (16-bit values).
std::vector<int16_t> adpcm_a_waveform();
std::vector<int16_t> adpcm_b_waveform();

// 563-v1.v1 to 563-v3.v3: silence except for the encoded samples at their places.
std::array<std::vector<uint8_t>, sample_rom_count> build_sample_roms();

} // namespace testcart
