// The "--wav" file: header, appended samples, sizes kept true as it grows.
#pragma once

#include <cstdint>

#include "sound/sound_side.h"

// The most sample bytes the header's 32-bit sizes can state (offset 4 holds
// this + 36); a variable so that a test can lower it.
constexpr uint32_t wav_data_max = (0xFFFFFFFFu - 36) & ~3u;
extern uint32_t wav_data_limit;

// The header's sizes are rewritten whenever this much sound (half a second)
// has been written since they last were. A process that ends abruptly, even
// between a write and the rewrite that follows it (one video frame's sound
// later), leaves a valid file whose header lags its sound by less than a second.
constexpr uint32_t wav_header_interval_bytes = 55555 / 2 * 4;

void wav_append(const stereo_frame* samples, uint64_t count);
// Writes the sizes of the sound that reached the file into the header, with
// async-signal-safe calls only: for a process that ends at once.
void wav_write_sizes_now();
// Rewrites the header with the final sizes and closes the file. 0, or -1
// after one "error: " line: "error: cannot write PATH" when a write or the
// close failed, or the sound outgrew the header's limit (the line says how
// much of it the file keeps).
int wav_close();
// For a start-up that fails after wav_open: closes the file, and removes it
// when the run created it (the file, also one that a link named; the link
// stays); an existing file stays as it was.
void wav_discard();
