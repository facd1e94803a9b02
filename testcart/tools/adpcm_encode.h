// 4-bit ADPCM encoders for the sound chip's two sample players. Each one runs
// the chip's own decoder alongside and picks, sample by sample, the nibble
// whose decoded value comes closest, so what the chip plays back follows the
// waveform.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace testcart {

// ADPCM-A: a 12-bit accumulator that wraps and a 49-entry step table. Samples
// are clamped to -2048..2047; two nibbles a byte, the first in the high half.
std::vector<uint8_t> encode_adpcm_a(std::span<const int16_t> samples);

// ADPCM-B: a 16-bit accumulator that saturates and a step scaled by the
// nibble's magnitude, kept within 127..24576.
std::vector<uint8_t> encode_adpcm_b(std::span<const int16_t> samples);

// What the decoders make of the nibbles (the accumulator after each one), as
// the encoders predicted it.
std::vector<int16_t> decode_adpcm_a(std::span<const uint8_t> bytes);
std::vector<int16_t> decode_adpcm_b(std::span<const uint8_t> bytes);

} // namespace testcart
