// The bridge to the YM2610 of the FM kit: the one chip, its sample ROMs, and
// the five calls through which the sound side drives it.
#pragma once

#include <cstdint>

#include "kits/ym2610/ym2610.h"
#include "kits/ym2610/ymfm_interface.h"
#include "sound/sound_side.h"

constexpr int32_t ym_bridge_max_blocks = 8;

// The chip's host: serves ADPCM sample reads from the game's sample ROMs and
// declines the kit's timers, busy flag and interrupt output, because the
// sound side runs the chip's timers itself.
class vantrel_ym : public ymfm_interface {
  public:
    vantrel_ym();
    ~vantrel_ym() override;

    void set_timer(uint32_t which, int32_t duration_in_clocks) override;
    void set_busy_end(uint32_t clocks) override;
    bool is_busy() override;
    void update_irq(bool asserted) override;
    uint8_t external_read(access_class type, uint32_t address) override;
    void external_write(access_class type, uint32_t address, uint8_t data) override;

    // The sample ROM blocks form one address space, each block right after the previous one.
    uint8_t read_sample_rom(access_class type, uint32_t address) const;

    ym2610 chip;
    const uint8_t* rom_blocks[ym_bridge_max_blocks];
    uint64_t rom_sizes[ym_bridge_max_blocks];
    int32_t rom_count;
};

// Null until the first ym_bridge_create; never destroyed.
extern vantrel_ym* ym_bridge_instance;

void ym_bridge_create(uint8_t* const* blocks, const uint64_t* sizes, int32_t count);
void ym_bridge_reset();
uint8_t ym_bridge_read(uint32_t offset);
void ym_bridge_write(uint32_t offset, uint8_t value);
void ym_bridge_render(stereo_frame* destination, uint64_t count);

// One chip output (FM and ADPCM left, right, the SSG for both sides) as a
// clamped stereo frame.
stereo_frame ym_bridge_mix(const int32_t output[3]);
