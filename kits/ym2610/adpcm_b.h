// The ADPCM-B (delta-T) voice: 4-bit ADPCM from sample memory at a rate set
// by delta-N, interpolated, with level, pan and repeat.
#pragma once

#include <cstdint>

class ymfm_interface;

class adpcm_b_unit {
  public:
    explicit adpcm_b_unit(ymfm_interface& host) : host(host) {}
    void reset();
    // Part A registers 0x10-0x1B.
    void write(uint32_t reg, uint8_t data);
    // Advances one FM sample and adds the output into left and right.
    void generate(int32_t& left, int32_t& right);
    // The end flag as port 2 shows it: the recorded end as of the last
    // generated frame, so a write of 0x10 that clears it shows a frame later.
    bool ended() const { return end_shown; }
    // Register 0x1C bit 7: clears the flag at once.
    void clear_end_flag() { end_flag = end_shown = false; }

  private:
    void start();
    uint32_t start_address() const;
    uint32_t end_address() const;
    void decode_nibble();

    ymfm_interface& host;
    uint8_t regs[0x10] = {};
    uint32_t address = 0; // nibble address, 25 bits: the 24-bit byte address and the nibble
    uint32_t end = 0;     // last nibble address, from the live end registers
    uint32_t position = 0;
    int32_t accumulator = 0;
    int32_t previous = 0;
    int32_t step = 127;
    uint8_t byte = 0;
    bool playing = false;
    bool end_flag = false;  // recorded end, cleared by every write of 0x10
    bool end_shown = false; // end_flag as of the last generated frame
};
