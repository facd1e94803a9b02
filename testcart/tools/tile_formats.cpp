/*
 * Packs colour indices into the byte orders of the tile ROMs and splits an interleaved image into
 * its two halves. The encoders write a fixed-size tile into the caller's buffer and use only the
 * low four bits of a colour.
 */
#include "testcart/tools/tile_formats.h"

namespace testcart {

void encode_fix_tile(const fix_pixels& pixels, std::span<uint8_t, fix_tile_bytes> out) {
    // Pixels 2 and 3 of row 2 with colours 5 and 9 give byte 26 the value 0x95.
    static constexpr int pair_byte[4] = {16, 24, 0, 8};
    for (int r = 0; r < 8; ++r) {
        for (int pair = 0; pair < 4; ++pair) {
            const uint8_t left = pixels[r * 8 + pair * 2] & 0xF;
            const uint8_t right = pixels[r * 8 + pair * 2 + 1] & 0xF;
            out[pair_byte[pair] + r] = static_cast<uint8_t>(left | right << 4);
        }
    }
}

void encode_sprite_tile(const sprite_pixels& pixels, std::span<uint8_t, sprite_tile_bytes> out) {
    // Byte order within a group of four: colour bits 0, 2, 1, 3.
    static constexpr int colour_bit_of_byte[4] = {0, 2, 1, 3};
    // Needed because the loop below only sets bits.
    for (auto& b : out) b = 0;
    for (int r = 0; r < 16; ++r) {
        for (int half = 0; half < 2; ++half) {
            const int base = half == 0 ? 64 + 4 * r : 4 * r;
            for (int k = 0; k < 8; ++k) {
                // Colour 5 at row 1, pixel 9 sets bit 1 in bytes 4 and 5.
                const uint8_t colour = pixels[r * 16 + half * 8 + k];
                for (int i = 0; i < 4; ++i)
                    if (colour >> colour_bit_of_byte[i] & 1) out[base + i] |= static_cast<uint8_t>(1u << k);
            }
        }
    }
}

void split_interleaved(std::span<const uint8_t> image, std::vector<uint8_t>& even,
                       std::vector<uint8_t>& odd) {
    // An odd last byte would be dropped.
    even.resize(image.size() / 2);
    odd.resize(image.size() / 2);
    for (size_t j = 0; j < image.size() / 2; ++j) {
        even[j] = image[2 * j];
        odd[j] = image[2 * j + 1];
    }
}

} // namespace testcart
