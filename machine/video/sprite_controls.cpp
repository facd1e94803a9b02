// The cached chain state of the sprites and the sprites near each band of
// lines.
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
const sprite_control* band_controls[band_count][sprite_count];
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
        band_controls[band][size] = &c;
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
        sprite_control& c = controls[control_count++];
        c.map = static_cast<uint16_t>(j * 64);
        c.zoom = static_cast<uint16_t>(vs * 256);
        c.x = static_cast<uint16_t>(x);
        c.top = static_cast<uint16_t>(top);
        c.lines = static_cast<uint16_t>(std::min(height, 32u) * 16);
        c.height = static_cast<uint8_t>(height);
        c.vs = static_cast<uint8_t>(vs);
        c.hs = static_cast<uint8_t>(hs);
        c.parked = x >= 320 && x <= 496;
    }
    controls_version = sprite_control_version;
    ++controls_epoch;
}

} // namespace

sprite_candidates sprite_candidates_for_line(int line) {
    if (controls_version != sprite_control_version) sprite_controls_rebuild();
    uint32_t band = (static_cast<uint32_t>(line) & 0x1FF) / band_lines;
    if (band_epoch[band] != controls_epoch) sprite_band_build(band);
    return {band_controls[band], band_size[band]};
}
