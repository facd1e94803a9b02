// Rows with AVX2, 8 pixels a step: the colour indices widened to lanes, the
// 16 colours looked up from two registers, and the drawn pixels blended
// over the line. Sprite rows first put their indices in screen order with
// one byte shuffle.
#include <immintrin.h>

#include "machine/video/fix_layer.h"
#include "machine/video/line_renderer.h"
#include "machine/video/sprite_rows.h"

namespace {

// Eight pixels: indices in the low 8 bytes of `indices`; all eight lanes of
// `out` are read and written back.
[[gnu::target("avx2")]] inline void draw_eight(__m128i indices, __m256i low_colors, __m256i high_colors,
                                               uint32_t* out) {
    __m256i index = _mm256_cvtepu8_epi32(indices);
    // A permute looks at the low three bits; bit 3 picks the register.
    __m256i low = _mm256_permutevar8x32_epi32(low_colors, index);
    __m256i high = _mm256_permutevar8x32_epi32(high_colors, index);
    __m256i pick_high = _mm256_slli_epi32(index, 28);
    __m256i color = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                                         _mm256_castsi256_ps(pick_high)));
    // Index 0 leaves the line.
    __m256i drawn = _mm256_cmpgt_epi32(index, _mm256_setzero_si256());
    __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(under, color, drawn));
}

[[gnu::target("avx2")]] inline __m256i load_colors(const uint32_t* colors) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colors));
}

template <bool banked>
[[gnu::target("avx2")]] void fix_draw_line(int line, const fix_source& from, uint32_t* pixels) {
    for (int c = 0; c < fix_columns; ++c) {
        uint32_t palette;
        const uint8_t* source = fix_cell_row<banked>(line, c, from, palette);
        if (!source) continue;
        const uint32_t* colors = from.colors + palette * 16;
        __m128i indices = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source));
        draw_eight(indices, load_colors(colors), load_colors(colors + 8), pixels + c * 8);
    }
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
        // The lanes past the width are shuffled to index 0.
        __m128i indices = _mm_shuffle_epi8(source, order);
        __m256i low_colors = load_colors(draw.colors);
        __m256i high_colors = load_colors(draw.colors + 8);
        uint32_t* out = pixels + draw.x;
        draw_eight(indices, low_colors, high_colors, out);
        draw_eight(_mm_unpackhi_epi64(indices, indices), low_colors, high_colors, out + 8);
    }
}

void draw_fix_line_avx2(int line, const fix_source& from, uint32_t* pixels) {
    if (from.banked) {
        fix_draw_line<true>(line, from, pixels);
    } else {
        fix_draw_line<false>(line, from, pixels);
    }
}
