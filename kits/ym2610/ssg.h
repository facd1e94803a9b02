// The SSG: three square-wave tones, a noise generator, the mixer, the
// 32-step envelope generator and the logarithmic DAC, stepped at 250 kHz.
#pragma once

#include <cstdint>

class ssg_unit {
  public:
    void reset();
    void write(uint32_t reg, uint8_t data);
    uint8_t read(uint32_t reg) const { return regs[reg & 15]; }
    // Advances one 250 kHz step and returns the sum of the three channels.
    int32_t step() {
        if (++pending == next_event) fire_events();
        return output;
    }
    // Advances `n` steps and returns the sum of what step() would have returned.
    int32_t steps(uint32_t n) {
        if (pending + n < next_event) {
            pending += n;
            return int32_t(n) * output;
        }
        int32_t sum = 0;
        for (uint32_t i = 0; i < n; i++) sum += step();
        return sum;
    }

  private:
    void restart_envelope();
    void step_envelope();
    int32_t mix() const;
    void plan_next_event();
    void shift_noise(uint32_t n);
    void catch_up();
    void fire_events();

    uint8_t regs[16] = {};
    // Periods in 250 kHz steps, from the registers.
    uint32_t tone_period[3] = {1, 1, 1};
    uint32_t noise_period = 2;
    uint32_t envelope_period = 1;
    uint32_t tone_count[3] = {};
    uint32_t tone_out[3] = {};
    uint32_t noise_count = 0;
    uint32_t noise_state = 1;
    uint32_t envelope_count = 0;
    uint32_t envelope_position = 0; // 0-31 through the current cycle
    bool envelope_rising = false;
    bool envelope_holding = false;
    uint32_t envelope_level = 0; // DAC index 0-31
    int32_t output = 0;          // the three channels' sum as it stands
    // Steps taken since the counters were last brought up to date, and the
    // step at which the first of them fires.
    uint32_t pending = 0;
    uint32_t next_event = 1;
};
