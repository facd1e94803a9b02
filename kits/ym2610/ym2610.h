// A YM2610 (OPNB): four FM voices, the SSG, six ADPCM-A voices and ADPCM-B,
// clocked one FM sample (144 master clocks) per output frame. The chip knows
// nothing of its host beyond the ymfm_interface it is built on.
#pragma once

#include <cstdint>

#include "kits/ym2610/adpcm_a.h"
#include "kits/ym2610/adpcm_b.h"
#include "kits/ym2610/fm_engine.h"
#include "kits/ym2610/ssg.h"
#include "kits/ym2610/ymfm_interface.h"

class ym2610 {
  public:
    // Output rate setting, applied by update_prescale: 2 = one output frame
    // per FM sample (clock / 144), the only rate this model offers. Hosts
    // reach it as the object's first byte, so it stays the first member.
    uint8_t fidelity = 2;

    // channel_mask: bit n set when FM voice n is fitted (0x36 on the YM2610).
    ym2610(ymfm_interface& host, uint8_t channel_mask);

    void reset();
    // Applies `fidelity`.
    void update_prescale();
    // Output frames per second for a master clock.
    uint32_t sample_rate(uint32_t clock) const { return clock / 144; }

    // Port offsets: 0 status / part A address, 1 what a part A address
    // selects (SSG register, id) / part A data, 2 ADPCM end flags / part B
    // address, 3 part B data.
    uint8_t read(uint32_t offset);
    void write(uint32_t offset, uint8_t data);

    // Writes `count` frames of three values: FM and ADPCM left, FM and ADPCM
    // right, the SSG.
    void generate(int32_t* output, uint32_t count);

  private:
    void write_part_a(uint8_t reg, uint8_t data);
    void write_part_b(uint8_t reg, uint8_t data);

    ymfm_interface& host;
    fm_engine fm;
    ssg_unit ssg;
    adpcm_a_unit adpcm_a;
    adpcm_b_unit adpcm_b;
    // One address latch serves both parts: the address and the part whose
    // address port wrote it.
    uint8_t address = 0;
    uint8_t address_part = 0;
    uint8_t flag_control = 0;     // register 0x1C
    uint32_t adpcm_a_divider = 0; // ADPCM-A decodes every third sample
    uint32_t ssg_phase = 0;       // which frame of the pair that shares an SSG step
    int32_t ssg_shared = 0;       // that shared step's value
};
