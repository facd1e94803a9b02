// One visible line: the backdrop, the sprites, then the 40-column fix layer.
#include "machine/video/line_renderer.h"

#include "machine/video/palette.h"

namespace {

constexpr int first_visible_line = 16;

} // namespace

// Out of line: link-time inlining into the host's frame loop, a function the
// compiler sees run once, costs the loops here their vector code.
[[gnu::noinline]] void render_line(int row, uint32_t* pixels) {
    uint32_t backdrop = palette_bgra[palette_bank][4095];
    for (int x = 0; x < screen_width; ++x) pixels[x] = backdrop;
    int line = row + first_visible_line;
    render_sprite_line(line, pixels);
    render_fix_line(line, pixels);
}
