// Frame pacing on a counter the test drives: sleeps to the deadline, lets a
// slightly late frame catch up, and starts again after a stall.
#include <gtest/gtest.h>

#include "host/sdl_front_end_pacing.h"

namespace {

constexpr uint64_t ns = 1000000000; // a nanosecond counter, as on Linux
constexpr uint64_t us = 1000000;    // a microsecond counter

TEST(sdl_pacing, one_frame_in_ticks_is_truncated) {
    EXPECT_EQ(sdl_frame_ticks(ns), 16896000u); // 16,896,000.2...
    EXPECT_EQ(sdl_frame_ticks(us), 16896u);
    EXPECT_EQ(sdl_frame_ticks(59), 0u);
}

TEST(sdl_pacing, steps) {
    struct step_case {
        const char* name;
        uint64_t next, now, frequency;
        sdl_pacing_step expected;
    };
    const uint64_t t = 5 * ns;
    const step_case cases[] = {
        {"a whole frame early sleeps it", t, t - 16896000, ns, {t, true, 16}},
        {"sleeps whole milliseconds, truncated", t, t - 999999, ns, {t, true, 0}},
        {"one tick early", t, t - 1, ns, {t, true, 0}},
        {"on time does not sleep", t, t, ns, {t, false, 0}},
        {"a little late runs at once and keeps the deadline", t, t + 5000000, ns, {t, false, 0}},
        {"exactly a tenth late keeps the deadline", t, t + ns / 10, ns, {t, false, 0}},
        {"more than a tenth late starts again from now", t, t + ns / 10 + 1, ns, {t + ns / 10 + 1, false, 0}},
        {"a tenth with an odd frequency divides down", 1000, 1000 + 100, 1001, {1000, false, 0}},
        {"and one more tick resynchronises", 1000, 1000 + 101, 1001, {1101, false, 0}},
        {"microsecond counter", 1000000, 983104, us, {1000000, true, 16}},
    };
    for (const step_case& c : cases) {
        const sdl_pacing_step s = sdl_pace(c.next, c.now, c.frequency);
        EXPECT_EQ(s.next_frame_time, c.expected.next_frame_time) << c.name;
        EXPECT_EQ(s.early, c.expected.early) << c.name;
        EXPECT_EQ(s.delay_ms, c.expected.delay_ms) << c.name;
    }
}

// The frame loop's use: move the deadline on by a frame, then step. `work`
// is how long each frame takes before the pacing call.
struct paced_clock {
    uint64_t frequency = ns;
    uint64_t now = 0;
    uint64_t next_frame_time = 0;
    uint32_t frame(uint64_t work) {
        now += work;
        next_frame_time += sdl_frame_ticks(frequency);
        const sdl_pacing_step s = sdl_pace(next_frame_time, now, frequency);
        next_frame_time = s.next_frame_time;
        if (s.early) now += uint64_t{s.delay_ms} * frequency / 1000;
        return s.early ? s.delay_ms : 0;
    }
};

TEST(sdl_pacing, truncated_sleeps_do_not_add_up) {
    // Light frames: 600 of them end less than a millisecond before 600 frame
    // times, although each sleep loses up to a millisecond.
    paced_clock clock;
    for (int i = 0; i < 600; ++i) clock.frame(1000000);
    const uint64_t ideal = 600 * sdl_frame_ticks(ns);
    EXPECT_LE(clock.now, ideal);
    EXPECT_GT(clock.now, ideal - ns / 1000);
}

TEST(sdl_pacing, a_stall_resynchronises_and_the_next_frames_are_not_hurried) {
    paced_clock clock;
    for (int i = 0; i < 10; ++i) clock.frame(1000000);
    // A quarter-second stall in one frame.
    EXPECT_EQ(clock.frame(250000000), 0u);
    EXPECT_EQ(clock.next_frame_time, clock.now);
    // The frames after it are paced from the stall on: each still sleeps
    // most of a frame instead of running at once to make up.
    for (int i = 0; i < 5; ++i) EXPECT_GE(clock.frame(1000000), 15u) << i;
}

TEST(sdl_pacing, a_short_delay_is_made_up_without_resynchronising) {
    paced_clock clock;
    for (int i = 0; i < 10; ++i) clock.frame(1000000);
    const uint64_t deadline = clock.next_frame_time + sdl_frame_ticks(ns);
    // 50 ms of work: late, but within a tenth of a second.
    EXPECT_EQ(clock.frame(50000000), 0u);
    EXPECT_EQ(clock.next_frame_time, deadline);
    // The next frame runs without a sleep to catch up.
    EXPECT_EQ(clock.frame(1000000), 0u);
}

} // namespace
