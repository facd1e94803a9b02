// How much the audio queue may hold: enough silence ahead of the first
// samples to ride out a late frame, and no more than a short delay behind.
#pragma once

#include <cstdint>

constexpr uint32_t sdl_audio_queue_low = 6660;   // 1,665 stereo frames, about 30 ms
constexpr uint32_t sdl_audio_queue_high = 26640; // 6,660 stereo frames, about 120 ms
constexpr uint32_t sdl_silence_bytes = 8192;

struct sdl_audio_plan {
    bool drop;              // the batch is dropped whole
    uint32_t silence_bytes; // queued ahead of the batch, whole stereo frames
};

sdl_audio_plan sdl_plan_audio(uint32_t queued_bytes);
