// The cached chain state of the sprites and the per-line search for the
// sprites that cover a line.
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
}

} // namespace

int sprite_find_covering(int line, sprite_cover* covers) {
    if (controls_version != sprite_control_version) sprite_controls_rebuild();
    int count = 0;
    for (int n = 0; n < control_count; ++n) {
        const sprite_control& c = controls[n];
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
