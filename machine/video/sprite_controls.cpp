// The cached chain state of the sprites, the sprites near each band of lines
// and the per-line search for the sprites that cover a line.
#include "machine/video/sprite_controls.h"

#include <algorithm>

#include "machine/video/video_controller.h"

namespace {

constexpr int sprite_count = 381;
constexpr uint16_t* shrink_words = vram + 0x8000;
constexpr uint16_t* vertical_words = vram + 0x8200;
constexpr uint16_t* horizontal_words = vram + 0x8400;

sprite_control controls[sprite_count];
int control_count;
// The sprite_control_version the controls were built from; no version yet.
uint64_t controls_version = UINT64_MAX;
// Counts the rebuilds, so that the band lists can tell which one they are from.
uint64_t controls_epoch;

// The lines are cut into bands of 16; each band lists, in sprite order, the
// controls of the sprites that cover at least one of its lines. A band is
// listed when one of its lines is first drawn after a rebuild, so a picture
// whose sprites change once a frame lists each band once a frame, and a line
// examines only the sprites near it.
constexpr int band_lines = 16;
constexpr int band_count = 512 / band_lines;
uint16_t band_controls[band_count][sprite_count];
int band_size[band_count];
uint64_t band_epoch[band_count]; // 0: never listed

void sprite_band_build(uint32_t band) {
    uint32_t first = band * band_lines;
    int size = 0;
    for (int n = 0; n < control_count; ++n) {
        const sprite_control& c = controls[n];
        // The covered lines, top to top + lines - 1 modulo 512, meet the
        // band when the band starts inside them or they start inside the band.
        bool meets = ((first - c.top) & 0x1FF) < c.lines || ((c.top - first) & 0x1FF) < band_lines;
        band_controls[band][size] = static_cast<uint16_t>(n);
        size += meets;
    }
    band_size[band] = size;
    band_epoch[band] = controls_epoch;
}

// Sprites of height 0 cover no line and do not count, but they still carry
// the chain's x and their horizontal shrink on to the next sprite.
void sprite_controls_rebuild() {
    uint32_t x = 0, top = 0, height = 0, vs = 0, prev_hs = 0;
    control_count = 0;
    for (int j = 0; j < sprite_count; ++j) {
        uint32_t s = shrink_words[j];
        uint32_t v = vertical_words[j];
        uint32_t hs = (s >> 8) & 0xF;
        if (v & 0x40) {
            // A chained sprite continues right of the previous one with the
            // head's column (top, height, vs).
            x = (x + prev_hs + 1) & 0x1FF;
        } else {
            x = horizontal_words[j] >> 7;
            top = (512 - (v >> 7)) & 0x1FF;
            height = v & 0x3F;
            vs = s & 0xFF;
        }
        prev_hs = hs;
        if (height == 0) continue;
        controls[control_count++] = {
            static_cast<uint16_t>(j),     static_cast<uint16_t>(x),
            static_cast<uint16_t>(top),   static_cast<uint16_t>(std::min(height, 32u) * 16),
            static_cast<uint8_t>(height), static_cast<uint8_t>(vs),
            static_cast<uint8_t>(hs),     static_cast<uint8_t>(x >= 320 && x <= 496)};
    }
    controls_version = sprite_control_version;
    ++controls_epoch;
}

} // namespace

int sprite_find_covering(int line, sprite_cover* covers) {
    if (controls_version != sprite_control_version) sprite_controls_rebuild();
    uint32_t band = (static_cast<uint32_t>(line) & 0x1FF) / band_lines;
    if (band_epoch[band] != controls_epoch) sprite_band_build(band);
    const uint16_t* listed = band_controls[band];
    int size = band_size[band];
    int count = 0;
    for (int n = 0; n < size; ++n) {
        const sprite_control& c = controls[listed[n]];
        // The sprite covers the line exactly when the line lies less than
        // `lines` below its top, wrapping at 512. A store and a count rather
        // than a branch: which sprites cover a line is too irregular to predict.
        uint32_t d = (static_cast<uint32_t>(line) - c.top) & 0x1FF;
        covers[count] = {&c, d};
        count += d < c.lines;
        // Sprites after the 96th covering one are not examined.
        if (count == sprites_per_line) break;
    }
    return count;
}
