// TODO: the sound side is not built yet: no Z80 program runs, the command and
// reply latches are not connected, and the YM2610 renders nothing. Until it
// is, the machine answers the reply latch with 0 and produces silence at the
// real output rate (one stereo frame per 72 Z80 cycles, a third of the 68000
// clock), so recordings keep their length.
#include "sound/sound_side.h"

#include <cstring>

#include "exec/cpu_state.h"

namespace {

constexpr int64_t cpu_cycles_per_frame = 3 * 72;

int64_t silence_frames_pulled;

int64_t frames_due() { return cpu_state.cycle_count / cpu_cycles_per_frame; }

} // namespace

void audio_init(const uint8_t*, uint64_t, const uint8_t*, uint8_t* const*, const uint64_t*, int32_t) {}

void audio_reset() { silence_frames_pulled = frames_due(); }

void select_sound_rom(int32_t) {}

void audio_catch_up() {}

uint64_t audio_pull(stereo_frame* destination, uint64_t maximum) {
    int64_t owed = frames_due() - silence_frames_pulled;
    if (owed < 0) owed = 0;
    const uint64_t n = static_cast<uint64_t>(owed) < maximum ? static_cast<uint64_t>(owed) : maximum;
    std::memset(destination, 0, n * sizeof(stereo_frame));
    silence_frames_pulled += static_cast<int64_t>(n);
    return n;
}

void sound_command_write(uint8_t) {}

uint8_t sound_reply_read() { return 0; }
