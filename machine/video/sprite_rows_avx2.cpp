// Sprite rows 16 pixels at a time with AVX2: the tile row's indices put in
// screen order with one byte shuffle, the 16 colours looked up from two
// registers, and the drawn pixels blended over the line.
#include <immintrin.h>

#include "machine/video/line_renderer.h"
#include "machine/video/sprite_rows.h"

namespace {

// Eight pixels: indices in the low 8 bytes of `indices`.
[[gnu::target("avx2")]] inline void draw_eight(__m128i indices, __m256i low_colors, __m256i high_colors,
                                               uint32_t* out) {
    __m256i index = _mm256_cvtepu8_epi32(indices);
    // A permute looks at the low three bits; bit 3 picks the register.
    __m256i low = _mm256_permutevar8x32_epi32(low_colors, index);
    __m256i high = _mm256_permutevar8x32_epi32(high_colors, index);
    __m256i pick_high = _mm256_slli_epi32(index, 28);
    __m256i color = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                                         _mm256_castsi256_ps(pick_high)));
    // Index 0 (and the lanes past the width, shuffled to 0) leave the line.
    __m256i drawn = _mm256_cmpgt_epi32(index, _mm256_setzero_si256());
    __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(under, color, drawn));
}

} // namespace

[[gnu::target("avx2")]] void draw_sprite_rows_avx2(const sprite_draw* draws, int count, uint32_t* pixels) {
    for (int n = 0; n < count; ++n) {
        const sprite_draw& draw = draws[n];
        // All 16 lanes are read and written back: rows whose 16 pixels
        // would pass the right edge, or that wrap at 512, take the plain loop.
        if (draw.x + 16 > screen_width) {
            draw_sprite_row_scalar(draw, pixels);
            continue;
        }
        __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.source));
        __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.order));
        __m128i indices = _mm_shuffle_epi8(source, order);
        __m256i low_colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draw.colors));
        __m256i high_colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draw.colors + 8));
        uint32_t* out = pixels + draw.x;
        draw_eight(indices, low_colors, high_colors, out);
        draw_eight(_mm_unpackhi_epi64(indices, indices), low_colors, high_colors, out + 8);
    }
}
