// The FM part of the chip: six voice slots of four operators (the channel
// mask says which are fitted), the LFO, the two timers and the status flags.
#pragma once

#include <cstdint>

#include "kits/ym2610/fm_operator.h"

class ymfm_interface;

struct fm_voice {
    fm_operator ops[4];               // operators 1-4
    int32_t feedback_history[2] = {}; // operator 1's last two outputs
    uint16_t fnumber = 0;
    uint8_t block = 0;
    uint8_t algorithm = 0;
    uint8_t feedback = 0;
    uint8_t am_shift = 7; // from AMS
    uint8_t pms = 0;
    uint8_t key_bits = 0; // operators keyed on by register 0x28, bit 0 = operator 1
    bool left = true;
    bool right = true;
};

class fm_engine {
  public:
    fm_engine(ymfm_interface& host, uint8_t channel_mask);
    void reset();
    // A register of part 0 (A) or 1 (B), 0x21-0xB6.
    void write(uint32_t part, uint32_t reg, uint8_t data);
    // Advances one FM sample and adds the voices into left and right.
    void generate(int32_t& left, int32_t& right);
    uint8_t status() const { return status_flags; }

    // Called back through the host interface.
    void mode_write(uint8_t data);
    void check_interrupts();
    void timer_expired(uint32_t which);

  private:
    void update_voice_frequency(uint32_t v);
    void update_operator_frequency(uint32_t v, uint32_t op);
    void apply_keys();
    void clock_lfo();
    int32_t voice_output(fm_voice& voice, uint32_t am);
    void count_ssg_eg();
    void clear_ssg_inversions();
    bool all_released() const;
    void leave_quiet();

    ymfm_interface& host;
    fm_voice voices[6];
    uint8_t fitted[6] = {}; // voices the channel mask lets sound
    uint32_t fitted_count = 0;
    uint32_t ssg_eg_operators = 0; // fitted operators with SSG-EG on

    // F-number high latches by part: [0] for 0xA4-0xA6, [1] for 0xAC-0xAE;
    // bit 8 set while a value waits for its low byte.
    uint16_t frequency_latch[2][2] = {};
    uint16_t special_fnumber[3] = {}; // from 0xA8-0xAA: operators 3, 1, 2
    uint8_t special_block[3] = {};

    uint8_t lfo_control = 0;
    int32_t lfo_divider = 0;
    uint32_t lfo_counter = 0;
    uint32_t pm_position = 0;
    uint32_t lfo_am = 0;

    uint32_t envelope_divider = 0;
    uint32_t envelope_counter = 0;

    uint8_t mode = 0;
    uint16_t timer_a_value = 0;
    uint8_t timer_b_value = 0;
    uint8_t status_flags = 0;
    bool irq_state = false;
    bool csm_pending = false;
    bool keys_dirty = false;
    bool ssg_clear_due = false; // an operator's SSG-EG was switched off

    // Quiet: every fitted operator released all the way down, no key change
    // due and the LFO stopped, so a sample only moves the phases and the
    // envelope clock. The phases of the samples taken that way are owed
    // until something looks at the voices.
    bool quiet = false;
    bool quiet_checked = false; // `quiet` holds for the current registers
    uint64_t quiet_samples = 0;
};
