/*
 * Hosts one YM2610 from the FM kit and turns its output into stereo frames. ym_bridge_create has
 * to run first: it allocates the chip and fills the table of sample blocks from which the chip's
 * ADPCM reads are served, and a further call reuses the same object with a new table. Without an
 * instance, reads give 0, writes are dropped and rendering produces silence.
 */
#include "sound/ym_bridge.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

constexpr uint8_t ym2610_fm_channels = 0x36; // FM voices 1, 2, 4 and 5 are fitted
constexpr uint8_t one_frame_per_fm_sample = 2;

int16_t clamp_sample(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

} // namespace

vantrel_ym* ym_bridge_instance;

vantrel_ym::vantrel_ym() : chip(*this, ym2610_fm_channels), rom_blocks{}, rom_sizes{}, rom_count(0) {}

vantrel_ym::~vantrel_ym() = default;

void vantrel_ym::set_timer(uint32_t, int32_t) {}
void vantrel_ym::set_busy_end(uint32_t) {}
bool vantrel_ym::is_busy() { return false; }
void vantrel_ym::update_irq(bool) {}
uint8_t vantrel_ym::external_read(access_class type, uint32_t address) {
    return read_sample_rom(type, address);
}
void vantrel_ym::external_write(access_class, uint32_t, uint8_t) {}

uint8_t vantrel_ym::read_sample_rom(access_class type, uint32_t address) const {
    // Only the ADPCM units read sample memory; the SSG's I/O ports are not wired.
    if (type != access_class::adpcm_a && type != access_class::adpcm_b) return 0;
    // Takes each block's size off the address until the rest fits: with blocks of 0x100000 and
    // 0x80000 bytes, address 0x120000 becomes offset 0x20000 in the second. An address past the
    // last block reads as 0.
    uint64_t x = address;
    for (int32_t i = 0; i < rom_count; ++i) {
        if (x < rom_sizes[i]) return rom_blocks[i][x];
        x -= rom_sizes[i];
    }
    return 0;
}

void ym_bridge_create(uint8_t* const* blocks, const uint64_t* sizes, int32_t count) {
    if (!ym_bridge_instance) {
        ym_bridge_instance = new (std::nothrow) vantrel_ym();
        if (!ym_bridge_instance) {
            std::fprintf(stderr, "warning: cannot allocate the sound chip; the sound stays silent\n");
            return;
        }
    }
    vantrel_ym& ym = *ym_bridge_instance;
    ym.rom_count = std::clamp(count, 0, ym_bridge_max_blocks);
    for (int32_t i = 0; i < ym_bridge_max_blocks; ++i) {
        // The table keeps the caller's pointers, not copies, so the blocks must stay alive as long
        // as the chip may read them. Entries from rom_count on are cleared.
        ym.rom_blocks[i] = i < ym.rom_count ? blocks[i] : nullptr;
        ym.rom_sizes[i] = i < ym.rom_count ? sizes[i] : 0;
    }
    ym.chip.fidelity = one_frame_per_fm_sample;
    ym.chip.update_prescale();
    ym.chip.reset();
}

void ym_bridge_reset() {
    if (ym_bridge_instance) ym_bridge_instance->chip.reset();
}

uint8_t ym_bridge_read(uint32_t offset) {
    return ym_bridge_instance ? ym_bridge_instance->chip.read(offset) : 0;
}

void ym_bridge_write(uint32_t offset, uint8_t value) {
    if (ym_bridge_instance) ym_bridge_instance->chip.write(offset, value);
}

// The sums are taken in 64 bits so that they cannot overflow before the clamp; 30000 + 5000, for
// instance, comes out as 32767.
stereo_frame ym_bridge_mix(const int32_t output[3]) {
    // The SSG belongs to both sides.
    return {clamp_sample(int64_t{output[0]} + output[2]), clamp_sample(int64_t{output[1]} + output[2])};
}

void ym_bridge_render(stereo_frame* destination, uint64_t count) {
    if (!ym_bridge_instance) {
        std::fill(destination, destination + count, stereo_frame{0, 0});
        return;
    }
    // One kit call per frame keeps every frame on the sample at which it is due.
    ym2610& chip = ym_bridge_instance->chip;
    for (uint64_t j = 0; j < count; ++j) {
        int32_t output[3];
        chip.generate(output, 1);
        destination[j] = ym_bridge_mix(output);
    }
}
