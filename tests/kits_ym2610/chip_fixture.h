// Register writes, voice set-ups and frame rendering shared by the chip's
// behaviour tests.
#pragma once

#include <cstdint>
#include <vector>

#include "kits/ym2610/ym2610.h"

// Sample memory where every ADPCM byte reads `fill`; the I/O ports read 0.
class filled_host : public ymfm_interface {
  public:
    explicit filled_host(uint8_t fill = 0x77) : fill(fill) {}
    uint8_t external_read(access_class type, uint32_t) override {
        return type == access_class::io ? 0 : fill;
    }

  private:
    uint8_t fill;
};

struct register_write {
    uint8_t part; // 0 = A, 1 = B
    uint8_t reg;
    uint8_t data;
};

void write_register(ym2610& chip, uint32_t part, uint8_t reg, uint8_t data);
void write_registers(ym2610& chip, const std::vector<register_write>& writes);

// Voice `slot` (0-2) of `part` as algorithm 7 with only the operator at
// register slot offset `audible` (0, 4, 8 or 0xC) heard: a plain sine at
// full level, instant attack, no decay. Frequency and key are left alone.
void set_up_sine_voice(ym2610& chip, uint32_t part, uint8_t slot, uint8_t audible);

// A loud sine on every operator of FM voice v (0-5), keyed on.
void play_voice(ym2610& chip, uint32_t v);

// Renders `frames` frames and returns output column `column` of each.
std::vector<int32_t> render_column(ym2610& chip, uint32_t frames, int column);
// Renders `frames` frames and returns the largest magnitude in `column`.
int32_t render_peak(ym2610& chip, uint32_t frames, int column);
