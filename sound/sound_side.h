// The sound side as the rest of the machine reaches it: start-up, resets,
// the program switch, catch-up, the pull of rendered frames and the latches.
#pragma once

#include <cstdint>

struct stereo_frame {
    int16_t left;
    int16_t right;
};

void audio_init(const uint8_t* cart_sound_rom, uint64_t cart_size, const uint8_t* system_sound_rom,
                uint8_t* const* sample_blocks, const uint64_t* sample_sizes, int32_t sample_count);
void audio_reset();
void select_sound_rom(int32_t system);
void audio_catch_up();
uint64_t audio_pull(stereo_frame* destination, uint64_t maximum);

void sound_command_write(uint8_t value);
uint8_t sound_reply_read();
