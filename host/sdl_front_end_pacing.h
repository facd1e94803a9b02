// Frame pacing against the performance counter: sleep to the next deadline,
// and when far behind start again from now instead of racing to catch up.
#pragma once

#include <cstdint>

constexpr double sdl_frames_per_second = 59.185606;

// One frame in counter ticks, truncated.
uint64_t sdl_frame_ticks(uint64_t frequency);

struct sdl_pacing_step {
    uint64_t next_frame_time; // the deadline to keep
    bool early;               // the frame is ahead: sleep `delay_ms`
    uint32_t delay_ms;
};

// `next_frame_time` is this frame's deadline, already moved on by one frame.
sdl_pacing_step sdl_pace(uint64_t next_frame_time, uint64_t now, uint64_t frequency);
