// What the test cartridge puts where: tile numbers, palettes, sprites, text and
// the raster bands. The generator turns this into assembler data for the
// cartridge and system programs; the end-to-end tests read it to know what to
// expect on screen.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace testcart {

// ---- Colours: palette words with 4-bit channels (dark bit and low bits clear).
constexpr uint16_t colour(int r, int g, int b) { return static_cast<uint16_t>(r << 8 | g << 4 | b); }
inline constexpr uint16_t white = 0x7FFF;  // every channel bit set: 0xFFFFFF
inline constexpr uint16_t black = 0x8000;  // dark bit alone: 0x000000
inline constexpr uint16_t yellow = 0x6FF0; // red and green with their second-lowest bits

// ---- Sprite tiles. The sprite ROM pairs hold 2 MB files, 0x8000 tiles a pair.
inline constexpr int sprite_pair_count = 4;
inline constexpr uint32_t sprite_file_bytes = 0x200000;
inline constexpr uint32_t sprite_tiles_per_pair = 2 * sprite_file_bytes / 128;
inline constexpr uint32_t tile_digits = 0x10; // 0x10-0x17 show 0-7; aligned for auto-animation
inline constexpr uint32_t tile_arrow = 0x20;  // asymmetric both ways, to show flips
inline constexpr uint32_t tile_comb = 0x21;   // pixel k has colour 1 + k mod 15
inline constexpr uint32_t tile_solid = 0x22;  // colour 1 everywhere
inline constexpr uint32_t tile_player = 0x30; // 0x30-0x33: two columns of two tiles
inline constexpr uint32_t tile_gauge = 0x40;  // 0x40-0x5F: a column whose rows say where they came from
inline constexpr int gauge_tiles = 32;
constexpr uint32_t pair_marker_tile(int pair) {
    return static_cast<uint32_t>(pair) * sprite_tiles_per_pair + 0x100;
}

// Gauge tile i, row r: pixels 0-7 colour 1 + (r & 7), 8-11 colour 9 + (r >> 3),
// 12-15 colour 11 + (i & 3), so a drawn line names its source row and tile.
constexpr int gauge_colour(int tile_index, int row, int pixel) {
    if (pixel < 8) return 1 + (row & 7);
    if (pixel < 12) return 9 + (row >> 3);
    return 11 + (tile_index & 3);
}

// ---- Palettes. The fix layer draws with palettes 0-15, which sprites could
// use too; the cartridge keeps its sprites in palettes 16 and up.
inline constexpr int fix_pal_value = 0; // white ink, black shadow
inline constexpr int fix_pal_label = 1; // yellow ink, black shadow
inline constexpr int pal_player = 16;
inline constexpr int pal_chain = 17; // 17-20: one solid colour each
inline constexpr int pal_gauge = 21; // differs between the two palette banks
inline constexpr int pal_comb = 22;
inline constexpr int pal_digits = 23;
inline constexpr int pal_pairs = 24;

struct palette_block {
    int number;
    std::array<uint16_t, 16> colours;
};

// Loaded into both palette banks; bank 1 then gets gauge_palette_bank1.
inline constexpr palette_block palettes[] = {
    {0, {0, white, black, colour(8, 8, 8)}},
    {1, {0, yellow, black}},
    {pal_player, {0, black, colour(15, 13, 0), colour(2, 2, 6), colour(12, 3, 3)}},
    {pal_chain + 0, {0, colour(15, 0, 0)}},
    {pal_chain + 1, {0, colour(0, 15, 0)}},
    {pal_chain + 2, {0, colour(0, 0, 15)}},
    {pal_chain + 3, {0, colour(15, 0, 15)}},
    {pal_gauge,
     {0, colour(15, 0, 0), colour(15, 8, 0), colour(15, 15, 0), colour(8, 15, 0), colour(0, 15, 0),
      colour(0, 15, 8), colour(0, 15, 15), colour(0, 8, 15), colour(0, 0, 15), colour(8, 0, 15),
      colour(15, 0, 15), colour(15, 0, 8), colour(8, 8, 8), colour(4, 4, 4)}},
    {pal_comb,
     {0, colour(15, 0, 0), colour(0, 15, 0), colour(0, 0, 15), colour(15, 15, 0), colour(0, 15, 15),
      colour(15, 0, 15), colour(8, 0, 0), colour(0, 8, 0), colour(0, 0, 8), colour(8, 8, 0), colour(0, 8, 8),
      colour(8, 0, 8), colour(12, 6, 2), colour(2, 6, 12), colour(6, 12, 2)}},
    {pal_digits, {0, colour(15, 15, 15), black}},
    {pal_pairs,
     {0, colour(15, 4, 4), colour(4, 15, 4), colour(4, 4, 15), colour(15, 15, 4), 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, colour(7, 7, 7)}},
};

inline constexpr palette_block gauge_palette_bank1 = {
    pal_gauge,
    {0, colour(3, 0, 0), colour(3, 2, 0), colour(3, 3, 0), colour(2, 3, 0), colour(0, 3, 0), colour(0, 3, 2),
     colour(0, 3, 3), colour(0, 2, 3), colour(0, 0, 3), colour(2, 0, 3), colour(3, 0, 3), colour(3, 0, 2),
     colour(10, 10, 10), colour(13, 13, 13)}};

// ---- Sprites. x and y are the top-left corner in frame pixels (row 0 is video
// line 16); a chained sprite takes its position, height and vertical shrink
// from the sprite before it.
struct sprite_column {
    int index;
    int x = 0;
    int y = 0;
    int height = 1; // tiles; 33-63 makes a looping column
    int hshrink = 15;
    int vshrink = 255;
    bool chained = false;
    uint32_t tile = 0; // tile i of the column is tile + i * tile_step
    int tile_step = 1;
    int palette = 0;
    int flags = 0; // attribute bits 0-3: h flip, v flip, 4-step and 8-step animation
};

inline constexpr int flag_hflip = 1;
inline constexpr int flag_vflip = 2;
inline constexpr int flag_anim4 = 4;
inline constexpr int flag_anim8 = 8;

inline constexpr int sprite_player = 1;   // 1-2: a 32 x 32 pair moved by player 1's stick
inline constexpr int sprite_hshrink = 3;  // 3-7: horizontal shrink 15, 11, 7, 3, 0
inline constexpr int sprite_chain_a = 8;  // 8-11: four 8-pixel sprites closing up
inline constexpr int sprite_chain_b = 12; // 12-14: widths 4, 12, 6
inline constexpr int sprite_flips = 15;   // 15-18: no flip, h, v, both
inline constexpr int sprite_anim8 = 19;
inline constexpr int sprite_anim4 = 20;
inline constexpr int sprite_pairs = 21;  // 21-24: one tile from each sprite ROM pair
inline constexpr int sprite_gauges = 25; // 25-27: vertical shrink 255, 127, 31
inline constexpr int sprite_loop = 28;   // a looping column over the whole height
inline constexpr int sprite_wrap = 29;   // x = 504: only its right half shows, at x 0-7
// On rows 208-223 the looping column and the parked sprites fill the line's
// 96 sprites but one: the next sprite is drawn, the one after it is not.
inline constexpr int sprite_parked = 40; // 40-133: at x 400, counted but never drawn
inline constexpr int parked_count = 94;
inline constexpr int sprite_last_counted = sprite_parked + parked_count; // the 96th on its rows
inline constexpr int sprite_over_limit = sprite_last_counted + 1;        // the 97th
inline constexpr int limit_row = 208;

inline constexpr int hshrink_values[5] = {15, 11, 7, 3, 0};
inline constexpr int chain_b_hshrink[3] = {3, 11, 5};
inline constexpr int gauge_vshrink[3] = {255, 127, 31};

inline constexpr int player_x0 = 32, player_y0 = 80;
inline constexpr int player_x_min = 0, player_x_max = 256, player_y_min = 80, player_y_max = 96;

inline constexpr sprite_column scene_columns[] = {
    {.index = 1, .x = player_x0, .y = player_y0, .height = 2, .tile = tile_player, .palette = pal_player},
    {.index = 2, .height = 2, .chained = true, .tile = tile_player + 2, .palette = pal_player},
    {.index = 3, .x = 16, .y = 128, .hshrink = 15, .tile = tile_comb, .palette = pal_comb},
    {.index = 4, .x = 40, .y = 128, .hshrink = 11, .tile = tile_comb, .palette = pal_comb},
    {.index = 5, .x = 64, .y = 128, .hshrink = 7, .tile = tile_comb, .palette = pal_comb},
    {.index = 6, .x = 88, .y = 128, .hshrink = 3, .tile = tile_comb, .palette = pal_comb},
    {.index = 7, .x = 112, .y = 128, .hshrink = 0, .tile = tile_comb, .palette = pal_comb},
    {.index = 8, .x = 16, .y = 148, .hshrink = 7, .tile = tile_solid, .palette = pal_chain + 0},
    {.index = 9, .hshrink = 7, .chained = true, .tile = tile_solid, .palette = pal_chain + 1},
    {.index = 10, .hshrink = 7, .chained = true, .tile = tile_solid, .palette = pal_chain + 2},
    {.index = 11, .hshrink = 7, .chained = true, .tile = tile_solid, .palette = pal_chain + 3},
    {.index = 12, .x = 64, .y = 148, .hshrink = 3, .tile = tile_solid, .palette = pal_chain + 0},
    {.index = 13, .hshrink = 11, .chained = true, .tile = tile_solid, .palette = pal_chain + 1},
    {.index = 14, .hshrink = 5, .chained = true, .tile = tile_solid, .palette = pal_chain + 2},
    {.index = 15, .x = 16, .y = 168, .tile = tile_arrow, .palette = pal_comb},
    {.index = 16, .x = 40, .y = 168, .tile = tile_arrow, .palette = pal_comb, .flags = flag_hflip},
    {.index = 17, .x = 64, .y = 168, .tile = tile_arrow, .palette = pal_comb, .flags = flag_vflip},
    {.index = 18,
     .x = 88,
     .y = 168,
     .tile = tile_arrow,
     .palette = pal_comb,
     .flags = flag_hflip | flag_vflip},
    {.index = 19, .x = 120, .y = 168, .tile = tile_digits, .palette = pal_digits, .flags = flag_anim8},
    {.index = 20, .x = 144, .y = 168, .tile = tile_digits, .palette = pal_digits, .flags = flag_anim4},
    {.index = 21, .x = 16, .y = 188, .tile = pair_marker_tile(0), .palette = pal_pairs},
    {.index = 22, .x = 40, .y = 188, .tile = pair_marker_tile(1), .palette = pal_pairs},
    {.index = 23, .x = 64, .y = 188, .tile = pair_marker_tile(2), .palette = pal_pairs},
    {.index = 24, .x = 88, .y = 188, .tile = pair_marker_tile(3), .palette = pal_pairs},
    {.index = 25, .x = 176, .y = 128, .height = 4, .vshrink = 255, .tile = tile_gauge, .palette = pal_gauge},
    {.index = 26, .x = 200, .y = 128, .height = 4, .vshrink = 127, .tile = tile_gauge, .palette = pal_gauge},
    {.index = 27, .x = 224, .y = 128, .height = 4, .vshrink = 31, .tile = tile_gauge, .palette = pal_gauge},
    {.index = 28, .x = 288, .y = 0, .height = 40, .vshrink = 63, .tile = tile_gauge, .palette = pal_gauge},
    {.index = 29, .x = -8, .y = 188, .tile = tile_comb, .palette = pal_comb},
};

inline constexpr auto sprites = [] {
    std::array<sprite_column, std::size(scene_columns) + parked_count + 2> all{};
    size_t n = 0;
    for (const auto& s : scene_columns) all[n++] = s;
    for (int i = 0; i < parked_count; ++i)
        all[n++] = {
            .index = sprite_parked + i, .x = 400, .y = limit_row, .tile = tile_solid, .palette = pal_chain};
    all[n++] = {
        .index = sprite_last_counted, .x = 176, .y = limit_row, .tile = tile_solid, .palette = pal_chain + 1};
    all[n++] = {
        .index = sprite_over_limit, .x = 200, .y = limit_row, .tile = tile_solid, .palette = pal_chain};
    return all;
}();

constexpr const sprite_column& sprite(int index) {
    for (const auto& s : sprites)
        if (s.index == index) return s;
    throw std::out_of_range("no such sprite");
}

// The column's tile count as written to VRAM (a looping column fills all 32).
constexpr int column_tiles(const sprite_column& s) { return s.height > 32 ? 32 : s.height; }

// VRAM words of a sprite column. Row 0 of the frame is video line 16, and the
// top line is 512 - ypos.
constexpr uint16_t shrink_word(const sprite_column& s) {
    return static_cast<uint16_t>(s.hshrink << 8 | s.vshrink);
}
constexpr uint16_t vertical_word(const sprite_column& s) {
    return static_cast<uint16_t>(((496 - s.y) & 0x1FF) << 7 | (s.chained ? 0x40 : 0) | s.height);
}
constexpr uint16_t horizontal_word(const sprite_column& s) {
    return static_cast<uint16_t>((s.x & 0x1FF) << 7);
}
constexpr uint32_t column_tile(const sprite_column& s, int i) {
    return s.tile + static_cast<uint32_t>(i * s.tile_step);
}
constexpr uint16_t tile_word(const sprite_column& s, int i) { return column_tile(s, i) & 0xFFFF; }
constexpr uint16_t attribute_word(const sprite_column& s, int i) {
    return static_cast<uint16_t>(s.palette << 8 | (column_tile(s, i) >> 16 & 0xF) << 4 | s.flags);
}

// ---- Fix-layer text. Map row m shows on frame rows 8m - 16 to 8m - 9.
struct text_item {
    int col;
    int row;
    int palette;
    std::string_view text;
};
struct text_field {
    int col;
    int row;
};
constexpr uint16_t fix_map_address(int col, int row) {
    return static_cast<uint16_t>(0x7000 + col * 32 + row);
}

inline constexpr text_item cart_labels[] = {
    {1, 2, fix_pal_label, "SKELWYN TEST CARTRIDGE"},
    {1, 4, fix_pal_label, "FRAME"},
    {13, 4, fix_pal_label, "ANIM"},
    {1, 5, fix_pal_label, "TIME"},
    {1, 6, fix_pal_label, "P1"},
    {7, 6, fix_pal_label, "P2"},
    {13, 6, fix_pal_label, "SYS"},
    {20, 6, fix_pal_label, "COIN"},
    {1, 7, fix_pal_label, "BOOT"},
    {12, 7, fix_pal_label, "LOCK"},
    {1, 8, fix_pal_label, "TRAP"},
    {12, 8, fix_pal_label, "CHK"},
    {1, 9, fix_pal_label, "BANK0"},
    {19, 9, fix_pal_label, "BANK1"},
    {1, 10, fix_pal_label, "SOUND"},
    {10, 10, fix_pal_label, "REPLY"},
    {1, 29, fix_pal_label, "STICK MOVES  D HALTS"},
};
// Values, all in fix_pal_value.
inline constexpr text_field field_frame{7, 4}; // 4 hex digits: vertical blanks since the cartridge started
inline constexpr text_field field_anim{18, 4}; // auto-animation counter, low 3 bits
inline constexpr text_field field_time{6, 5};  // "2026-12-16 3 11:30:05": date, weekday, time
inline constexpr text_field field_p1{4, 6};    // the raw port bytes in hex
inline constexpr text_field field_p2{10, 6};
inline constexpr text_field field_sys{17, 6};
inline constexpr text_field field_coin{25, 6};  // status byte & 0x3F
inline constexpr text_field field_boot{6, 7};   // cartridge starts counted in backup RAM
inline constexpr text_field field_lock{17, 7};  // "OK" when a locked write changed nothing
inline constexpr text_field field_trap{6, 8};   // TRAP #0 exceptions taken
inline constexpr text_field field_chk{16, 8};   // CHK exceptions taken
inline constexpr text_field field_bank0{7, 9};  // message read by code in bank 0
inline constexpr text_field field_bank1{25, 9}; // message read by code in bank 1

// 2 hex digits each: the last command sent to the sound program, and its reply.
inline constexpr text_field field_sound_cmd{7, 10};
inline constexpr text_field field_sound_reply{16, 10};
inline constexpr text_item halt_message{1, 28, fix_pal_label, "WATCHDOG HALT"};
inline constexpr std::string_view bank_messages[2] = {"DATA A0", "DATA B1"};

// ---- Raster effect: the video timer fires every 16 lines from each vertical
// blank on (lines 256, then 8, 24, ... 232 of the next frame); the handler sets
// band k's backdrop, selecting the band's palette bank first. Band k >= 1
// shows on frame rows 16k - 23 to 16k - 8.
struct raster_band {
    uint16_t colour;
    bool bank1;
};
inline constexpr int raster_lines = 16;
inline constexpr uint32_t timer_reload = raster_lines * 768 / 2 - 1;
inline constexpr int raster_bank1_band = 13;
inline constexpr std::array<raster_band, 16> raster_bands = [] {
    std::array<raster_band, 16> bands{};
    for (int k = 0; k < 16; ++k) bands[k] = {colour(k, 3 + k / 3, 15 - k), k == raster_bank1_band};
    return bands;
}();
constexpr int raster_band_first_row(int band) { return 16 * band - 23; }

// Video mode: auto-animation every 8 vertical blanks; timer interrupt on,
// restarted at each vertical blank and on expiry.
inline constexpr int anim_speed = 7;
inline constexpr uint16_t video_mode = anim_speed << 8 | 0xD0;

// ---- Player 1 input as the ports show it after inversion.
inline constexpr int input_up = 0x01, input_down = 0x02, input_left = 0x04, input_right = 0x08;
inline constexpr int input_halt = 0x80; // button D: stop kicking the watchdog

// The halt path kicks the watchdog one last time at this line, then never again.
inline constexpr int halt_kick_line = 128;

// ---- System program: its boot screen in the system fix tiles (ink colour 3).
inline constexpr int system_boot_frames = 30;
inline constexpr uint16_t system_backdrop = colour(1, 2, 6);
inline constexpr uint16_t system_ink = 0x20FF;
inline constexpr text_item system_lines[] = {
    {11, 12, 0, "VANTREL SYSTEM"},
    {11, 14, 0, "STARTING CART"},
    {11, 16, 0, "START"},
};
inline constexpr text_field field_starts{17, 16}; // 2 hex digits: system starts since power-on

} // namespace testcart
