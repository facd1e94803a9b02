// The "--wav" file: header, appended samples, final sizes.
#pragma once

#include <cstdint>

#include "sound/sound_side.h"

// The most sample bytes the header's 32-bit sizes can state (offset 4 holds
// this + 36); a variable so that a test can lower it.
constexpr uint32_t wav_data_max = (0xFFFFFFFFu - 36) & ~3u;
extern uint32_t wav_data_limit;

void wav_append(const stereo_frame* samples, uint64_t count);
// Rewrites the header with the final sizes and closes the file. 0, or -1
// after "error: cannot write PATH" when any write, the seek or the close failed.
int wav_close();
