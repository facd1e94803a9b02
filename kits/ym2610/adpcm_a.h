// The six ADPCM-A voices: 4-bit ADPCM from sample memory at a third of the
// FM sample rate, with per-voice and master levels and pan.
#pragma once

#include <cstdint>

class ymfm_interface;

class adpcm_a_unit {
  public:
    explicit adpcm_a_unit(ymfm_interface& host) : host(host) {}
    void reset();
    // Part B registers 0x00-0x2F.
    void write(uint32_t reg, uint8_t data);
    // Decodes the next nibble of every playing voice (once per three samples).
    void clock();
    // Adds the voices' current values into left and right.
    void output(int32_t& left, int32_t& right) const {
        left += sum_left;
        right += sum_right;
    }
    // Recorded ends, bit v for voice v. Register 0x1C hides them on the chip's
    // port 2 but does not stop them being recorded.
    uint8_t end_flags() const { return flags; }
    void clear_end_flags(uint8_t voice_bits) { flags &= uint8_t(~voice_bits); }

  private:
    struct voice {
        uint32_t address = 0; // nibble address; it may count past the 24-bit byte space
        uint32_t stop = 0;    // nibble address one past the end block, within the byte space
        int32_t accumulator = 0;
        int32_t step_index = 0;
        int32_t level = 0; // scaled output after the last decode
        uint8_t byte = 0;  // sample byte holding the low nibble still to come
    };
    void start(uint32_t v);
    void update_stop(uint32_t v);
    void update_level(uint32_t v);
    void update_sums();

    ymfm_interface& host;
    voice voices[6];
    uint8_t regs[0x30] = {};
    uint8_t playing = 0;  // bit v: voice v plays
    uint8_t stopping = 0; // bit v: voice v was dumped and still sounds until its next slot
    uint8_t flags = 0;
    int32_t sum_left = 0; // the voices' values added up by pan
    int32_t sum_right = 0;
};
