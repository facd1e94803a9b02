/*
 * Builds the video state that the row tests draw from and checks the result. render_world_setup
 * must run first, since it creates the tile buffers that the fills write to; the put helpers then
 * encode sprites and fix cells into VRAM, and the test renders a line. expect_row turns colour
 * indices into pixels through the same palette that setup loaded. render_world_teardown frees the
 * video state and puts the palette bank and fix source back to their defaults.
 */
#include "tests/video/render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"

namespace {

void fill_sprite_tile(uint32_t tile, uint8_t (*pixel)(int row, int k)) {
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 16; ++k) sprite_pixels[tile * 256 + r * 16 + k] = pixel(r, k);
}

void fill_solid(uint8_t* tiles, uint32_t tile, int size, uint8_t color) {
    std::fill_n(tiles + static_cast<uint64_t>(tile) * size, size, color);
}

} // namespace

void render_world_setup() {
    // The blank images just set the sizes, at 128 bytes per sprite tile and 32 per fix tile. The
    // fills after video_init write decoded pixels, one byte each, so these tests do not rest on
    // the ROM decoding.
    std::vector<uint8_t> sprite_image(test_sprite_tiles * 128, 0);
    std::vector<uint8_t> fix_rom(test_cart_fix_tiles * 32, 0);
    std::vector<uint8_t> system_text(131072, 0);
    std::vector<uint8_t> zoom(65536);
    for (int vs = 0; vs < 256; ++vs)
        for (int u = 0; u < 256; ++u)
            zoom[vs * 256 + u] = static_cast<uint8_t>(std::min(255, u * 256 / (vs + 1)));
    video_init(sprite_image.data(), sprite_image.size(), fix_rom.data(), fix_rom.size(), system_text.data(),
               zoom.data(), 1);

    fill_sprite_tile(tile_ramp, [](int, int k) { return static_cast<uint8_t>(k); });
    fill_sprite_tile(tile_rows, [](int r, int) { return static_cast<uint8_t>(r); });
    for (uint32_t t = 3; t < test_sprite_tiles; ++t)
        fill_solid(sprite_pixels, t, 256, static_cast<uint8_t>(t >= 8 && t <= 15 ? t : 1));

    // 4096 % 15 = 1, so a bank step of 0x1000 tiles moves the colour on by one: tiles 5, 0x1005
    // and 0x2005 have colours 5, 6 and 7.
    for (uint32_t t = 0; t < test_cart_fix_tiles; ++t) fill_solid(fix_pixels_cart, t, 64, t % 15);
    for (uint32_t t = 0; t < 4096; ++t) fill_solid(fix_pixels_system, t, 64, t % 15);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            // Offsets 64 and 128 are tiles 1 and 2, so this must follow the solid fill. Rows count
            // from 1 because colour 0 is transparent.
            fix_pixels_system[64 + r * 8 + k] = static_cast<uint8_t>(k);
            fix_pixels_system[128 + r * 8 + k] = static_cast<uint8_t>(r + 1);
        }

    for (int bank = 1; bank >= 0; --bank) {
        // palette_write stores into the selected bank, so the bank is chosen before its 4096
        // entries are written.
        set_palette_bank(bank);
        for (uint32_t i = 0; i < 4096; ++i)
            palette_write(0x400000 + i * 2, static_cast<uint16_t>(i | bank << 15));
    }
    video_reset();
    set_palette_bank(0);
    set_fix_source(1);
}

void render_world_teardown() {
    video_free();
    set_palette_bank(0);
    set_fix_source(1);
}

void put_sprite(int sprite, int x, int top, int height, int hs, int vs) {
    vram[0x8000 + sprite] = static_cast<uint16_t>(hs << 8 | vs);
    // The y field holds 512 - top in nine bits above the height: top 16 is stored as 496, and top
    // 0 wraps to 0.
    vram[0x8200 + sprite] = static_cast<uint16_t>(((512 - top) & 0x1FF) << 7 | height);
    vram[0x8400 + sprite] = static_cast<uint16_t>(x << 7);
    video_sprite_controls_changed();
}

void put_chained(int sprite, int hs, int ignored_top, int ignored_height, int ignored_vs) {
    vram[0x8000 + sprite] = static_cast<uint16_t>(hs << 8 | ignored_vs);
    // 0x40, between the y bits and the height, marks the sprite as chained.
    vram[0x8200 + sprite] = static_cast<uint16_t>(((512 - ignored_top) & 0x1FF) << 7 | 0x40 | ignored_height);
    vram[0x8400 + sprite] = static_cast<uint16_t>(200 << 7); // ignored too
    video_sprite_controls_changed();
}

void put_tile(int sprite, int i, uint32_t number, uint16_t attributes) {
    vram[sprite * 64 + i * 2] = static_cast<uint16_t>(number);
    // Number bits 16-19 go to attribute bits 4-7, so number 0x12345 is stored as 0x2345 and 0x10.
    // The attributes passed in must leave those four bits clear.
    vram[sprite * 64 + i * 2 + 1] = static_cast<uint16_t>(attributes | ((number >> 16) & 0xF) << 4);
}

void put_column(int sprite, uint32_t number, uint16_t flags) {
    // A different palette per tile lets a drawn pixel tell which tile of the column it came from.
    for (int i = 0; i < 32; ++i) put_tile(sprite, i, number, static_cast<uint16_t>(i << 8 | flags));
}

void put_fix(int column, int map_row, uint32_t tile, int palette) {
    // Cells run down the columns, 32 words each. The tile must fit in 12 bits or it would spill
    // into the palette; higher tiles need the bank words.
    vram[0x7000 + column * 32 + map_row] = static_cast<uint16_t>(palette << 12 | tile);
}

span run(int x, int count, int index) { return {x, std::vector<int>(count, index)}; }

span seq(int x, std::vector<int> indices) { return {x, std::move(indices)}; }

span steps(int x, int first, int count, int step) {
    span s{x, {}};
    for (int n = 0; n < count; ++n) s.indices.push_back(first + n * step);
    return s;
}

void expect_row(const uint32_t* pixels, const std::vector<span>& spans, int bank) {
    std::vector<int> expected(screen_width, 4095);
    // Later spans overwrite earlier ones, and at() throws if a span leaves the row.
    for (const span& s : spans)
        for (size_t n = 0; n < s.indices.size(); ++n) expected.at(s.x + n) = s.indices[n];
    int mismatches = 0;
    // Stops after eight mismatches to keep the report of a wholly wrong row short.
    for (int x = 0; x < screen_width && mismatches < 8; ++x) {
        if (pixels[x] == palette_bgra[bank][expected[x]]) continue;
        ++mismatches;
        int found = -1;
        // The reverse lookup works because each index of a bank has its own colour; -1 means the
        // pixel is not in this bank.
        for (int i = 0; i < 4096; ++i)
            if (palette_bgra[bank][i] == pixels[x]) found = i;
        ADD_FAILURE() << "x " << x << ": expected colour index " << expected[x] << ", drawn index " << found
                      << " (0x" << std::hex << pixels[x] << ")";
    }
}

std::vector<row_path> available_row_paths() {
    std::vector<row_path> paths;
    for (row_path path : row_paths)
        if (row_path_available(path)) paths.push_back(path);
    return paths;
}
