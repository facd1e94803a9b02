/*
 * Decides from the bytes still queued whether a batch is dropped, padded with silence or queued
 * alone.
 */
#include "host/sdl_front_end_audio_queue.h"

static_assert(sdl_audio_queue_low <= sdl_silence_bytes, "the silence buffer covers the whole padding");

sdl_audio_plan sdl_plan_audio(uint32_t queued) {
    if (queued > sdl_audio_queue_high) return {true, 0};
    // Rounds down to whole 4-byte frames: 1,001 queued leaves 5,659, so 5,656 are added.
    if (queued < sdl_audio_queue_low) return {false, (sdl_audio_queue_low - queued) & ~3u};
    return {false, 0};
}
