#include "host/sdl_front_end_pacing.h"

uint64_t sdl_frame_ticks(uint64_t frequency) {
    return static_cast<uint64_t>(static_cast<double>(frequency) / sdl_frames_per_second);
}

sdl_pacing_step sdl_pace(uint64_t next_frame_time, uint64_t now, uint64_t frequency) {
    if (now < next_frame_time)
        return {next_frame_time, true, static_cast<uint32_t>((next_frame_time - now) * 1000 / frequency)};
    // More than a tenth of a second late: a stall, not a slow frame.
    if (now - next_frame_time > frequency / 10) return {now, false, 0};
    return {next_frame_time, false, 0};
}
