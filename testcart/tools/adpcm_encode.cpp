/*
 * Converts samples to and from two 4-bit ADPCM formats, packed two nibbles to a byte with the high
 * nibble first. The encoder runs the same decoder state as playback and tries all 16 nibbles
 * against each sample, so rounding errors are corrected by later choices instead of building up.
 * Each call starts from a fresh state, so a stream split across calls won't join up.
 */
#include "testcart/tools/adpcm_encode.h"

#include <algorithm>
#include <cstdlib>

namespace testcart {
namespace {

constexpr int16_t adpcm_a_steps[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                                       55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                                       190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                                       658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int adpcm_a_index_shift[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
constexpr int adpcm_b_step_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};

// The signed difference a nibble adds: (2m + 1) / 8 of the step, m its low three bits.
int nibble_delta(int nibble, int step) {
    const int delta = (2 * (nibble & 7) + 1) * step / 8;
    return nibble & 8 ? -delta : delta;
}

struct adpcm_a_decoder {
    int accumulator = 0;
    int index = 0;
    // Wraps to 12 bits and sign-extends instead of saturating: from 2040 at step 16, nibble 7 adds
    // 30 and gives -2026. The encoder sees that as a huge error and picks another nibble.
    int next(int nibble) const {
        int a = (accumulator + nibble_delta(nibble, adpcm_a_steps[index])) & 0xFFF;
        return a & 0x800 ? a - 0x1000 : a;
    }
    void take(int nibble) {
        // The accumulator must move first, because next() reads the step that the following line
        // changes.
        accumulator = next(nibble);
        index = std::clamp(index + adpcm_a_index_shift[nibble & 7], 0, 48);
    }
};

struct adpcm_b_decoder {
    int accumulator = 0;
    int step = 127;
    int next(int nibble) const { return std::clamp(accumulator + nibble_delta(nibble, step), -32768, 32767); }
    void take(int nibble) {
        accumulator = next(nibble);
        // From 127, nibble 7 gives 127 * 153 / 64 = 303, while nibble 0 gives 113, raised back to
        // 127.
        step = std::clamp(step * adpcm_b_step_scale[nibble & 7] / 64, 127, 24576);
    }
};

template <typename Decoder>
std::vector<uint8_t> encode(std::span<const int16_t> samples, int lowest, int highest) {
    Decoder decoder;
    // Rounds up, so an odd count leaves a zero low nibble at the end, which decodes as one extra
    // sample.
    std::vector<uint8_t> bytes((samples.size() + 1) / 2, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Samples beyond the format's range are clipped, not scaled.
        const int target = std::clamp(int(samples[i]), lowest, highest);
        int best = 0, best_error = -1;
        for (int nibble = 0; nibble < 16; ++nibble) {
            const int error = std::abs(decoder.next(nibble) - target);
            // Strict comparison keeps the lowest nibble on a tie.
            if (best_error < 0 || error < best_error) {
                best = nibble;
                best_error = error;
            }
        }
        decoder.take(best);
        bytes[i / 2] |= static_cast<uint8_t>(i % 2 ? best : best << 4);
    }
    return bytes;
}

template <typename Decoder> std::vector<int16_t> decode(std::span<const uint8_t> bytes) {
    Decoder decoder;
    std::vector<int16_t> out;
    out.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes)
        for (int nibble : {byte >> 4, byte & 15}) {
            decoder.take(nibble);
            out.push_back(static_cast<int16_t>(decoder.accumulator));
        }
    return out;
}

} // namespace

std::vector<uint8_t> encode_adpcm_a(std::span<const int16_t> samples) {
    return encode<adpcm_a_decoder>(samples, -2048, 2047);
}
std::vector<uint8_t> encode_adpcm_b(std::span<const int16_t> samples) {
    return encode<adpcm_b_decoder>(samples, -32768, 32767);
}
std::vector<int16_t> decode_adpcm_a(std::span<const uint8_t> bytes) { return decode<adpcm_a_decoder>(bytes); }
std::vector<int16_t> decode_adpcm_b(std::span<const uint8_t> bytes) { return decode<adpcm_b_decoder>(bytes); }

} // namespace testcart
