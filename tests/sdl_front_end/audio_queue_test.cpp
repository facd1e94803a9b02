// How much silence goes ahead of a batch, and when a batch is dropped.
#include <gtest/gtest.h>

#include "host/sdl_front_end_audio_queue.h"

namespace {

TEST(sdl_audio_queue, plans) {
    struct plan_case {
        uint32_t queued;
        bool drop;
        uint32_t silence;
        const char* why;
    };
    // Padding tops the queue up to 6660 bytes, rounded down to a multiple of four. With 1 byte
    // queued 6659 are lacking, so 6656 go in; with 6657 queued only 3 are lacking, so none do.
    // Dropping starts strictly above 26640, four times that level.
    const plan_case cases[] = {
        {0, false, 6660, "the start: about 30 ms of silence ahead of the samples"},
        {1, false, 6656, "padding is cut to whole stereo frames"},
        {2, false, 6656, "padding is cut to whole stereo frames"},
        {4, false, 6656, "a frame queued"},
        {6656, false, 4, "one frame short"},
        {6657, false, 0, "three bytes short: no whole frame of silence"},
        {6659, false, 0, "one byte short"},
        {6660, false, 0, "enough queued"},
        {10000, false, 0, "between the limits"},
        {26640, false, 0, "at the upper limit the batch still goes in"},
        {26641, true, 0, "above it the batch is dropped whole"},
        {1000000, true, 0, "far above"},
    };
    for (const plan_case& c : cases) {
        const sdl_audio_plan plan = sdl_plan_audio(c.queued);
        EXPECT_EQ(plan.drop, c.drop) << c.queued << ": " << c.why;
        EXPECT_EQ(plan.silence_bytes, c.silence) << c.queued << ": " << c.why;
        // A stereo frame is four bytes, so any other length would shift the samples that follow
        // against their channels.
        EXPECT_EQ(plan.silence_bytes % 4, 0u) << c.queued << ": " << c.why;
    }
}

} // namespace
