// Rows with AVX-512, up to 16 pixels a step: the colour indices widened to
// lanes, the 16 colours looked up from one register, and only the drawn
// pixels stored. Sprite rows first put their indices in screen order with
// one byte shuffle; rows that wrap at 512 too.
#include <immintrin.h>

#include "machine/video/fix_layer.h"
#include "machine/video/line_renderer.h"
#include "machine/video/sprite_rows.h"

namespace {

// Loaded from entry k, the shuffle that moves lane k + m to lane m and
// clears the last k lanes.
alignas(16) constexpr uint8_t lane_shift[32] = {
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// The pixels of `indices` that are not 0 and lie within `lanes`, looked up
// in `colors` and stored at `out`.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void draw_indices(__m128i indices, __mmask16 lanes,
                                                                      const uint32_t* colors, uint32_t* out) {
    __mmask16 drawn = _mm_mask_test_epi8_mask(lanes, indices, indices);
    // Zero-masking forms, as the plain ones leave an undefined source that
    // some builds warn about; only the drawn lanes are stored anyway.
    __m512i index = _mm512_maskz_cvtepu8_epi32(drawn, indices);
    __m512i color = _mm512_maskz_permutexvar_epi32(drawn, index, _mm512_loadu_si512(colors));
    _mm512_mask_storeu_epi32(out, drawn, color);
}

template <bool banked>
[[gnu::target("avx512f,avx512bw,avx512vl")]] void fix_draw_line(int line, const fix_source& from,
                                                                uint32_t* pixels) {
    for (int c = 0; c < fix_columns; ++c) {
        uint32_t palette;
        const uint8_t* source = fix_cell_row<banked>(line, c, from, palette);
        if (!source) continue;
        __m128i indices = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source));
        draw_indices(indices, 0xFF, from.colors + palette * 16, pixels + c * 8);
    }
}

} // namespace

[[gnu::target("avx512f,avx512bw,avx512vl")]] void draw_sprite_rows_avx512(const sprite_draw* draws, int count,
                                                                          uint32_t* pixels) {
    for (int n = 0; n < count; ++n) {
        const sprite_draw& draw = draws[n];
        __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.source));
        __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.order));
        // The lanes past the width are shuffled to index 0.
        __m128i indices = _mm_shuffle_epi8(source, order);
        uint32_t x = draw.x;
        if (x >= screen_width) {
            // Starts left of the screen (x 497-511) and wraps at 512: the
            // pixels left of x 0 are dropped and the rest start at 0.
            indices = _mm_shuffle_epi8(
                indices, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_shift + (512 - x))));
            x = 0;
        }
        // The lanes short of pixel 320.
        uint32_t room = screen_width - x;
        __mmask16 on_screen = static_cast<__mmask16>(room >= 16 ? 0xFFFF : (1u << room) - 1);
        draw_indices(indices, on_screen, draw.colors, pixels + x);
    }
}

void draw_fix_line_avx512(int line, const fix_source& from, uint32_t* pixels) {
    if (from.banked) {
        fix_draw_line<true>(line, from, pixels);
    } else {
        fix_draw_line<false>(line, from, pixels);
    }
}
