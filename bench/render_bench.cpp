// Speed of the line renderer on a busy picture: a full 262,144-tile sprite
// set, every visible line covered by at least 96 shrunk and chained sprites
// (so the per-line limit is reached on every line), some looping columns,
// flips and auto-animation, and every fix-layer cell filled. Reports whole
// 224-line frames per second; the target is 2,000. An argument names the
// row path to use instead of the widest one (scalar, avx2, avx512).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/interpreter_bridge.h"
#include "exec/scheduler.h"
#include "machine/video/line_renderer.h"
#include "machine/video/palette.h"
#include "machine/video/row_path.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"

// The video controller's timer paths reach the execution core; the benchmark
// never runs them, so these stand in for it.
cpu_state_record cpu_state;
int64_t frame_start_cycle;
void lower_cycle_limit(int64_t) {}
void sync_interpreter_irq() {}

namespace {

constexpr uint64_t sprite_tiles = 262144;
constexpr int chain_length = 4;
constexpr double target_fps = 2000;
constexpr double min_seconds = 2.0;

uint64_t random_state = 0x9E3779B97F4A7C15;

uint32_t random_u32() {
    random_state ^= random_state << 13;
    random_state ^= random_state >> 7;
    random_state ^= random_state << 17;
    return static_cast<uint32_t>(random_state >> 16);
}

uint32_t random_in(uint32_t low, uint32_t high) { return low + random_u32() % (high - low + 1); }

// Planar sprite image with about a third of the pixels transparent.
std::vector<uint8_t> make_sprite_image() {
    std::vector<uint8_t> image(sprite_tiles * 128);
    for (size_t i = 0; i < image.size(); i += 4) {
        uint32_t opaque = random_u32() | random_u32();
        uint32_t bits = random_u32();
        for (int b = 0; b < 4; ++b) image[i + b] = static_cast<uint8_t>((bits >> (8 * b)) & opaque);
    }
    return image;
}

void load_video() {
    std::vector<uint8_t> sprites = make_sprite_image();
    std::vector<uint8_t> fix_rom(131072);
    std::vector<uint8_t> system_text(131072);
    for (uint8_t& b : system_text) b = static_cast<uint8_t>(random_u32() | random_u32());
    std::vector<uint8_t> zoom(65536);
    for (int vs = 0; vs < 256; ++vs)
        for (int u = 0; u < 256; ++u)
            zoom[vs * 256 + u] = static_cast<uint8_t>(u * 256 / (vs + 1) > 255 ? 255 : u * 256 / (vs + 1));
    video_init(sprites.data(), sprites.size(), fix_rom.data(), fix_rom.size(), system_text.data(),
               zoom.data(), 0);
    for (int bank = 0; bank < 2; ++bank) {
        set_palette_bank(bank);
        for (uint32_t i = 0; i < 4096; ++i)
            palette_write(0x400000 + 2 * i, static_cast<uint16_t>(random_u32()));
    }
    set_palette_bank(0);
    set_fix_source(1);
}

void put_column(int sprite) {
    for (int i = 0; i < 32; ++i) {
        uint32_t number = random_u32() % sprite_tiles;
        uint32_t flags = random_u32() & 0xF; // flips and auto-animation
        uint32_t palette = random_u32() & 0xFF;
        vram[sprite * 64 + 2 * i] = static_cast<uint16_t>(number);
        vram[sprite * 64 + 2 * i + 1] = static_cast<uint16_t>(palette << 8 | (number >> 16) << 4 | flags);
    }
}

// Chains of four: a head with a column 8-14 tiles high (every eighth one
// looping, 40 tiles) and three chained sprites; 95 chains and one single.
void build_busy_vram() {
    video_reset();
    anim_counter = 5;
    for (int sprite = 0; sprite < 381; ++sprite) {
        put_column(sprite);
        uint32_t hs = random_in(7, 15);
        uint32_t vs = random_in(96, 255);
        if (sprite % chain_length != 0) {
            vram[0x8000 + sprite] = static_cast<uint16_t>(hs << 8 | vs);
            vram[0x8200 + sprite] = 0x40;
            continue;
        }
        int chain = sprite / chain_length;
        uint32_t height = chain % 8 == 7 ? 40 : random_in(8, 14);
        uint32_t top = (random_in(0, 383) + 512 - 144) & 0x1FF;
        uint32_t x = chain % 10 == 9 ? random_in(497, 511) : random_in(0, 250);
        vram[0x8000 + sprite] = static_cast<uint16_t>(hs << 8 | vs);
        vram[0x8200 + sprite] = static_cast<uint16_t>(((512 - top) & 0x1FF) << 7 | height);
        vram[0x8400 + sprite] = static_cast<uint16_t>(x << 7);
    }
    for (int cell = 0; cell < 40 * 32; ++cell)
        vram[0x7000 + cell] = static_cast<uint16_t>((random_u32() & 0xF) << 12 | random_in(1, 4095));
    // Written past the data register, so the renderer is told.
    video_sprite_controls_changed();
}

// The fewest sprites covering any visible line, with the renderer's rule.
int fewest_covering_sprites() {
    int fewest = 1 << 30;
    for (int line = 16; line < 240; ++line) {
        int covering = 0;
        uint32_t top = 0, height = 0;
        for (int j = 0; j < 381; ++j) {
            uint32_t v = vram[0x8200 + j];
            if (!(v & 0x40)) {
                top = (512 - (v >> 7)) & 0x1FF;
                height = v & 0x3F;
            }
            uint32_t h = (height > 32 ? 32 : height) * 16;
            covering += ((static_cast<uint32_t>(line) - top) & 0x1FF) < h;
        }
        if (covering < fewest) fewest = covering;
    }
    return fewest;
}

// The named path, when the processor has it.
bool choose_path(const char* name) {
    for (row_path path : row_paths)
        if (std::strcmp(name, row_path_name(path)) == 0) return use_row_path(path);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && !choose_path(argv[1])) {
        std::fprintf(stderr, "render_bench: no row path %s on this processor\n", argv[1]);
        return 1;
    }
    load_video();
    build_busy_vram();
    int fewest = fewest_covering_sprites();
    if (fewest < 96) {
        std::fprintf(stderr, "render_bench: only %d sprites cover some line; the scene is not busy enough\n",
                     fewest);
        return 1;
    }
    std::vector<uint32_t> frame(screen_width * screen_height);
    auto render_frame = [&] {
        for (int row = 0; row < screen_height; ++row) render_line(row, frame.data() + row * screen_width);
    };
    render_frame(); // warm the caches once
    // The same on every path: a check that a path draws what the others do.
    uint64_t first_frame_hash = 0xCBF29CE484222325;
    for (uint32_t p : frame) first_frame_hash = (first_frame_hash ^ p) * 0x100000001B3;

    // Batches of 100 frames: the overall rate, and the best batch, which
    // shows the renderer's own speed on a machine shared with other work.
    using clock = std::chrono::steady_clock;
    int frames = 0;
    uint64_t checksum = 0;
    double seconds = 0;
    double best_batch = 1e9;
    while (seconds < min_seconds) {
        auto batch_start = clock::now();
        for (int n = 0; n < 100; ++n) {
            ++anim_counter;
            render_frame();
            checksum += frame[(frames * 7919) % frame.size()];
            ++frames;
        }
        double batch = std::chrono::duration<double>(clock::now() - batch_start).count();
        seconds += batch;
        if (batch < best_batch) best_batch = batch;
    }
    double fps = frames / seconds;
    std::printf("render_bench: %d frames in %.2f s: %.0f frames per second (%.3f ms per frame), "
                "best 100-frame batch %.0f frames per second; target %.0f\n",
                frames, seconds, fps, 1000.0 / fps, 100 / best_batch, target_fps);
    std::printf("render_bench: at least %d sprites cover every line; rows %s; first frame %016llx, "
                "checksum %llx\n",
                fewest, row_path_name(row_path_in_use()), static_cast<unsigned long long>(first_frame_hash),
                static_cast<unsigned long long>(checksum));
    video_free();
    return 0;
}
