// Sprite rows 16 pixels at a time with AVX-512: the tile row's indices put
// in screen order with one byte shuffle, the 16 colours looked up from one
// register, and only the drawn pixels stored; rows that wrap at 512 too.
#include <immintrin.h>

#include "machine/video/line_renderer.h"
#include "machine/video/sprite_rows.h"

namespace {

// Loaded from entry k, the shuffle that moves lane k + m to lane m and
// clears the last k lanes.
alignas(16) constexpr uint8_t lane_shift[32] = {
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

} // namespace

[[gnu::target("avx512f,avx512bw,avx512vl")]] void draw_sprite_rows_avx512(const sprite_draw* draws, int count,
                                                                          uint32_t* pixels) {
    for (int n = 0; n < count; ++n) {
        const sprite_draw& draw = draws[n];
        __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.source));
        __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.order));
        __m128i indices = _mm_shuffle_epi8(source, order);
        uint32_t x = draw.x;
        if (x >= screen_width) {
            // Starts left of the screen (x 497-511) and wraps at 512: the
            // pixels left of x 0 are dropped and the rest start at 0.
            indices = _mm_shuffle_epi8(
                indices, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_shift + (512 - x))));
            x = 0;
        }
        // Index 0, and the lanes past the width (shuffled to 0), leave the
        // line; the mask keeps the store short of pixel 320.
        uint32_t room = screen_width - x;
        __mmask16 on_screen = static_cast<__mmask16>(room >= 16 ? 0xFFFF : (1u << room) - 1);
        __mmask16 drawn = _mm_mask_test_epi8_mask(on_screen, indices, indices);
        // Zero-masking forms, as the plain ones leave an undefined source that
        // some builds warn about; only the drawn lanes are stored anyway.
        __m512i index = _mm512_maskz_cvtepu8_epi32(drawn, indices);
        __m512i color = _mm512_maskz_permutexvar_epi32(drawn, index, _mm512_loadu_si512(draw.colors));
        _mm512_mask_storeu_epi32(pixels + x, drawn, color);
    }
}
