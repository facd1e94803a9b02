/*
 * Drives the video controller through its register interface and its two timed events, the
 * vertical blank and the timer expiry, and checks the global state they leave behind. Time stands
 * still unless a test sets cpu_state.cycle_count, so every deadline can be worked out by hand.
 * Timer starts are seen twice, in video_timer_deadline and in lowered_cycle_limits, the list the
 * test doubles keep of limits passed to the scheduler. Interrupts are seen as bits of
 * cpu_state.pending_interrupts. Because all this state is global, the fixture resets it before
 * each test, and loops whose cases would disturb each other reset it again.
 */
#include "machine/video/video_controller.h"

#include <gtest/gtest.h>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "tests/video/exec_doubles.h"

namespace {

// These names describe writes. A read decodes only four registers, and reading the mode address
// gives the status word, not the mode last written.
constexpr uint32_t reg_address = 0x3C0000;
constexpr uint32_t reg_data = 0x3C0002;
constexpr uint32_t reg_modulo = 0x3C0004;
constexpr uint32_t reg_mode = 0x3C0006;
constexpr uint32_t reg_reload_high = 0x3C0008;
constexpr uint32_t reg_reload_low = 0x3C000A;
constexpr uint32_t reg_acknowledge = 0x3C000C;
constexpr uint32_t reg_unused = 0x3C000E;

class VideoController : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_exec_doubles();
        video_reset();
    }
};

// The high half must go first: only the low-word write starts the timer, so the other order would
// start it with the old high half.
void set_reload(uint32_t reload) {
    video_reg_write(reg_reload_high, static_cast<uint16_t>(reload >> 16));
    video_reg_write(reg_reload_low, static_cast<uint16_t>(reload));
}

// A count of one after a single nonzero write shows that no second word was touched, which
// checking the target word alone would miss.
int nonzero_vram_words() {
    int n = 0;
    for (uint16_t w : vram) n += w != 0;
    return n;
}

// All fields are made dirty first, so a reset that skips one of them fails here. The modulo comes
// back as 1, not 0.
TEST_F(VideoController, ResetValues) {
    vram[0x1234] = 1;
    vram[0xFFFF] = 2;
    vram_address = 5;
    vram_modulo = 9;
    anim_speed = anim_countdown = anim_disabled = anim_counter = 3;
    video_timer_control = 0xF0;
    video_timer_reload = 77;
    video_timer_deadline = 1000;
    video_reset();
    EXPECT_EQ(nonzero_vram_words(), 0);
    EXPECT_EQ(vram_address, 0);
    EXPECT_EQ(vram_modulo, 1);
    EXPECT_EQ(anim_speed, 0);
    EXPECT_EQ(anim_countdown, 0);
    EXPECT_EQ(anim_disabled, 0);
    EXPECT_EQ(anim_counter, 0);
    EXPECT_EQ(video_timer_control, 0);
    EXPECT_EQ(video_timer_reload, 0u);
    // INT64_MAX stands for no deadline: it compares later than any real cycle count, so the timer
    // needs no separate flag for being off.
    EXPECT_EQ(video_timer_deadline, INT64_MAX);
    EXPECT_EQ(video_next_event_cycle(), INT64_MAX);
}

// The word written differs from the address for 0x8800 and up, where the upper area repeats every
// 0x800 words.
struct vram_write_case {
    uint16_t address;
    uint16_t modulo;
    uint32_t written_word;
    uint16_t next_address;
};

// Bit 15 of the address picks the area and survives the step; the modulo is added to the low 15
// bits only. So 0x7FFF plus 1 gives 0x0000, and 0x8401 plus 0x8001 gives 0x8402. A modulo of
// 0xFFFF steps back by one, and 0x8000 then wraps to 0xFFFF within the upper area.
TEST_F(VideoController, DataWriteSelectsWordAndSteps) {
    const vram_write_case cases[] = {
        {0x0000, 1, 0x0000, 0x0001},      {0x7FFF, 1, 0x7FFF, 0x0000},      {0x87FF, 1, 0x87FF, 0x8800},
        {0x8800, 1, 0x8000, 0x8801},      {0xFFFF, 1, 0x87FF, 0x8000},      {0x0005, 0xFFFF, 0x0005, 0x0004},
        {0x0000, 0xFFFF, 0x0000, 0x7FFF}, {0x8000, 0xFFFF, 0x8000, 0xFFFF}, {0x7000, 32, 0x7000, 0x7020},
        {0x8200, 0, 0x8200, 0x8200},      {0x8401, 0x8001, 0x8401, 0x8402},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << c.address << " modulo 0x" << c.modulo);
        video_reset();
        video_reg_write(reg_address, c.address);
        video_reg_write(reg_modulo, c.modulo);
        video_reg_write(reg_data, 0xBEEF);
        EXPECT_EQ(vram[c.written_word], 0xBEEF);
        EXPECT_EQ(nonzero_vram_words(), 1);
        EXPECT_EQ(vram_address, c.next_address);
    }
}

// The address register itself is not folded into the window. It steps from 0x87FF to 0x8800, and
// only the access maps 0x8800 to word 0x8000, so the register ends at 0x8801.
TEST_F(VideoController, SecondWriteAfterWindowEndLandsAtWindowStart) {
    video_reg_write(reg_address, 0x87FF);
    video_reg_write(reg_data, 0x1111);
    video_reg_write(reg_data, 0x2222);
    EXPECT_EQ(vram[0x87FF], 0x1111);
    EXPECT_EQ(vram[0x8000], 0x2222);
    EXPECT_EQ(vram[0x8800], 0);
    EXPECT_EQ(vram_address, 0x8801);
}

// Only address bits 1 to 3 pick the register: 0x3C1232 ends in 2 and is the data register, and
// 0x3DFFF4 ends in 4 and is the modulo.
TEST_F(VideoController, RegistersRepeatOverTheWholeRange) {
    video_reg_write(0x3DFFF0, 0x0123); // address
    video_reg_write(0x3C1232, 0x4567); // data
    EXPECT_EQ(vram[0x0123], 0x4567);
    video_reg_write(0x3DFFF4, 3); // modulo
    EXPECT_EQ(vram_modulo, 3);
}

struct read_case {
    uint32_t address;
    uint16_t expected;
};

// Reads also ignore address bit 3, so 0x3C0008 reads like 0x3C0000. Address 0x8801 folds to word
// 0x8001. With a modulo of 0x77, a read that stepped like a write would move the address to 0x8878
// and be caught.
TEST_F(VideoController, ReadsMirrorFourRegistersAndNeverMoveTheAddress) {
    vram[0x8001] = 0x4321;
    vram[0x0801] = 0x9999; // would be read if bit 15 were ignored
    video_reg_write(reg_address, 0x8801);
    video_reg_write(reg_modulo, 0x77);
    anim_counter = 0x0E;
    frame_start_cycle = 1000;
    cpu_state.cycle_count = 1000 + 3 * 768;
    const uint16_t status = (3 + 256) << 7 | 6;
    const read_case cases[] = {
        {reg_address, 0x4321}, {reg_data, 0x4321},        {reg_modulo, 0x77},     {reg_mode, status},
        {0x3C0008, 0x4321},    {0x3C000A, 0x4321},        {0x3C000C, 0x77},       {0x3C000E, status},
        {0x3DFFFA, 0x4321},    {0x3D0006 | 0x10, status}, {0x3C0005 & ~1u, 0x77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "read 0x" << std::hex << c.address);
        EXPECT_EQ(video_reg_read(c.address), c.expected);
        EXPECT_EQ(vram_address, 0x8801);
    }
}

struct status_case {
    int64_t since_frame_start;
    uint8_t anim;
    uint16_t expected;
};

TEST_F(VideoController, StatusReportsLineCounterAndAnimation) {
    const status_case cases[] = {
        {0, 0, 0x8000},
        {0, 13, 0x8005},
        {767, 7, 0x8007},
        {768, 0, 0x8080},
        {16 * 768, 0, 0x8800},
        {240 * 768, 0, 0xF800},
        {240 * 768 + 574, 1, 0xF801},
        {255 * 768 + 767, 0, 0xFF80},
        {256 * 768, 0, 0x7C00},
        {257 * 768, 2, 0x7C82},
        {263 * 768 + 767, 0, 0x7F80},
        // The frame start moves on before line 263 runs: its first cycle reads
        // line -1 (0xFF), the rest truncate toward zero and read line 0.
        {-768, 0, 0x7F80},
        {-767, 0, 0x8000},
        {-1, 4, 0x8004},
    };
    // Seven whole frames of 264 lines by 768 cycles. The nonzero start makes the result depend on
    // the difference, and leaves room for cases before the frame start.
    frame_start_cycle = 7 * 202752;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cycles since frame start " << c.since_frame_start);
        cpu_state.cycle_count = frame_start_cycle + c.since_frame_start;
        anim_counter = c.anim;
        EXPECT_EQ(video_reg_read(reg_mode), c.expected);
    }
}

struct mode_case {
    uint16_t value;
    uint8_t speed;
    uint8_t disabled;
    uint8_t control;
};

// The high byte is the animation speed, bit 3 disables the animation, and bits 4 to 7 are kept in
// place as the timer control. Bits 0 to 2 are dropped: 0x00B7 leaves control 0xB0.
TEST_F(VideoController, ModeRegisterFields) {
    const mode_case cases[] = {
        {0x05F8, 5, 1, 0xF0},    {0xAB07, 0xAB, 0, 0x00}, {0x0010, 0, 0, 0x10},
        {0xFF08, 0xFF, 1, 0x00}, {0x00B7, 0, 0, 0xB0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.value);
        video_reg_write(reg_mode, c.value);
        EXPECT_EQ(anim_speed, c.speed);
        EXPECT_EQ(anim_disabled, c.disabled);
        EXPECT_EQ(video_timer_control, c.control);
    }
}

// Speed and control get nonzero values first, so a 0xFFFF that landed in the mode register would
// show. The zero sync count rules out its being taken as an acknowledge.
TEST_F(VideoController, UnusedRegisterIgnoresWrites) {
    video_reg_write(reg_mode, 0x0210);
    video_reg_write(reg_unused, 0xFFFF);
    EXPECT_EQ(anim_speed, 2);
    EXPECT_EQ(video_timer_control, 0x10);
    EXPECT_EQ(nonzero_vram_words(), 0);
    EXPECT_EQ(vram_address, 0);
    EXPECT_EQ(vram_modulo, 1);
    EXPECT_EQ(video_timer_reload, 0u);
    EXPECT_EQ(sync_irq_calls, 0);
}

struct timer_write_case {
    const char* name;
    uint16_t mode;
    bool write_high;
    bool write_low;
    uint32_t reload; // the reload value after the writes
    int64_t expected_deadline;
    bool lowered;
};

// A low-word write with control bit 0x20 set puts the deadline (reload + 1) * 2 cycles ahead: 99
// gives 200. For 0xFFFFFFFE the product is 0x1FFFFFFFE, which would lose its top bit in 32 bits.
TEST_F(VideoController, ReloadWritesStartTheTimer) {
    constexpr int64_t now = 100000;
    constexpr int64_t earlier = 5000; // a deadline set before the writes
    const timer_write_case cases[] = {
        {"reload 0 starts 2 cycles ahead", 0x20, false, true, 0, now + 2, true},
        {"reload 99 starts 200 ahead", 0x20, false, true, 99, now + 200, true},
        {"high word counts too", 0x20, true, true, 0x00010010, now + 0x10011 * 2, true},
        {"largest period computed in 64 bits", 0x20, true, true, 0xFFFFFFFE, now + 0x1FFFFFFFE, true},
        {"reload 0xFFFFFFFF turns the timer off", 0x20, true, true, 0xFFFFFFFF, INT64_MAX, false},
        {"high word alone does not start", 0x20, true, false, 0x00050000, earlier, false},
        {"low word without start bit", 0xD0, false, true, 7, earlier, false},
        {"control 0x90 never starts", 0x90, false, true, 99, earlier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_exec_doubles();
        video_reset();
        // The planted deadline tells a timer left alone, which keeps 5000, from one turned off,
        // which becomes INT64_MAX.
        video_timer_deadline = earlier;
        cpu_state.cycle_count = now;
        // The mode goes in before the reload because the low-word write looks at the start bit at
        // that moment.
        video_reg_write(reg_mode, c.mode);
        if (c.write_high) video_reg_write(reg_reload_high, static_cast<uint16_t>(c.reload >> 16));
        if (c.write_low) video_reg_write(reg_reload_low, static_cast<uint16_t>(c.reload));
        EXPECT_EQ(video_timer_reload, c.reload);
        EXPECT_EQ(video_timer_deadline, c.expected_deadline);
        EXPECT_EQ(video_next_event_cycle(), c.expected_deadline);
        if (c.lowered) {
            EXPECT_EQ(lowered_cycle_limits, std::vector<int64_t>{c.expected_deadline});
        } else {
            EXPECT_TRUE(lowered_cycle_limits.empty());
        }
    }
}

TEST_F(VideoController, ReloadHalvesKeepEachOther) {
    video_reg_write(reg_reload_low, 0x1234);
    video_reg_write(reg_reload_high, 0xABCD);
    EXPECT_EQ(video_timer_reload, 0xABCD1234u);
    video_reg_write(reg_reload_low, 0x0001);
    EXPECT_EQ(video_timer_reload, 0xABCD0001u);
}

// Every start path turns the timer off when the reload is 0xFFFFFFFF.
TEST_F(VideoController, AllOnesReloadIsOffOnEveryStartPath) {
    enum path { low_write, vblank, expiry };
    for (path p : {low_write, vblank, expiry}) {
        SCOPED_TRACE(static_cast<int>(p));
        reset_exec_doubles();
        video_reset();
        cpu_state.cycle_count = 9000;
        // 0xE0 sets all three start bits: 0x20 for the low-word write, 0x40 for the vertical blank
        // and 0x80 for the expiry.
        video_reg_write(reg_mode, 0xE0);
        video_reg_write(reg_reload_high, 0xFFFF);
        // A real deadline is planted so that INT64_MAX afterwards proves the path switched it off.
        // The other two paths store the reload directly, since a low-word write would already have
        // done that.
        video_timer_deadline = p == expiry ? 9000 : 20000;
        switch (p) {
        case low_write: video_reg_write(reg_reload_low, 0xFFFF); break;
        case vblank:
            video_timer_reload = 0xFFFFFFFF;
            video_vblank();
            break;
        case expiry:
            video_timer_reload = 0xFFFFFFFF;
            video_timer_expire();
            break;
        }
        EXPECT_EQ(video_timer_deadline, INT64_MAX);
        EXPECT_TRUE(lowered_cycle_limits.empty());
    }
}

struct expire_case {
    uint16_t mode;
    uint8_t pending_after;
    int64_t deadline_after;
};

// Bit 0x10 raises pending bit 2 and bit 0x80 restarts the timer, independently of each other. The
// restart counts from the old deadline: reload 10 gives 50022, although the expiry runs at 50005.
// Pending bit 4 is set beforehand to show it survives.
TEST_F(VideoController, ExpiryRaisesAndRestarts) {
    constexpr int64_t deadline = 50000;
    const expire_case cases[] = {
        {0x00, 0x4, INT64_MAX},     {0x10, 0x6, INT64_MAX}, {0x80, 0x4, deadline + 22},
        {0x90, 0x6, deadline + 22}, {0x60, 0x4, INT64_MAX}, // neither enable nor restart-on-expiry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        reset_exec_doubles();
        video_reset();
        cpu_state.pending_interrupts = 0x4;
        video_reg_write(reg_mode, c.mode);
        video_timer_reload = 10;
        video_timer_deadline = deadline;
        cpu_state.cycle_count = deadline + 5; // fired late
        video_timer_expire();
        EXPECT_EQ(cpu_state.pending_interrupts, c.pending_after);
        EXPECT_EQ(video_timer_deadline, c.deadline_after);
        EXPECT_EQ(lowered_cycle_limits.size(), c.deadline_after == INT64_MAX ? 0u : 1u);
    }
}

// Control 0xB0, reload 99: level 2 every 200 cycles from the low-word write,
// each deadline 200 after the previous one however late the expiry runs.
TEST_F(VideoController, PeriodicTimerDoesNotDrift) {
    cpu_state.cycle_count = 1000;
    video_reg_write(reg_mode, 0xB0);
    set_reload(99);
    ASSERT_EQ(video_timer_deadline, 1200);
    // The 450 passes two further deadlines: at cycle 2250 the expiries for 1800, 2000 and 2200 all
    // run in one pass. That makes nine expiries from seven entries.
    const int64_t lateness[] = {0, 37, 199, 450, 0, 0, 3};
    std::vector<int64_t> deadlines;
    int raised = 0;
    for (int64_t late : lateness) {
        int64_t fire_at = video_next_event_cycle() + late;
        if (fire_at > cpu_state.cycle_count) cpu_state.cycle_count = fire_at;
        // The scheduler fires once per pass while the deadline has passed.
        while (cpu_state.cycle_count >= video_next_event_cycle()) {
            video_timer_expire();
            deadlines.push_back(video_timer_deadline);
            if (cpu_state.pending_interrupts & 2) ++raised;
            // Clearing the level each time means the next check sees a new interrupt, not the last
            // one still pending.
            video_reg_write(reg_acknowledge, 2);
        }
    }
    ASSERT_GE(deadlines.size(), 9u);
    for (size_t i = 0; i < deadlines.size(); ++i)
        EXPECT_EQ(deadlines[i], 1400 + 200 * static_cast<int64_t>(i));
    EXPECT_EQ(raised, static_cast<int>(deadlines.size()));
    // Every start lowered the running slice's limit to its deadline.
    ASSERT_EQ(lowered_cycle_limits.size(), deadlines.size() + 1);
    EXPECT_EQ(lowered_cycle_limits.front(), 1200);
    EXPECT_EQ(lowered_cycle_limits.back(), deadlines.back());
}

struct acknowledge_case {
    uint8_t before;
    uint16_t value;
    uint8_t after;
};

// The acknowledge bits run opposite to the pending bits: value 1 clears pending 4, value 2 clears
// 2, and value 4 clears 1. So 7 acknowledged with 6 leaves 4. Bits above the low three are
// ignored, and the interrupt state is synced even when nothing was cleared.
TEST_F(VideoController, AcknowledgeClearsLevelsAndAlwaysSyncs) {
    const acknowledge_case cases[] = {
        {7, 7, 0}, {7, 0, 7}, {7, 1, 3},      {7, 2, 5},      {7, 4, 6},
        {7, 6, 4}, {0, 7, 0}, {5, 0xFFF8, 5}, {3, 0xFFFF, 0}, {2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pending " << int{c.before} << " acknowledge 0x" << std::hex << c.value);
        reset_exec_doubles();
        cpu_state.pending_interrupts = c.before;
        video_reg_write(reg_acknowledge, c.value);
        EXPECT_EQ(cpu_state.pending_interrupts, c.after);
        EXPECT_EQ(sync_irq_calls, 1);
    }
}

// The countdown is zero after reset, so the first vertical blank steps the counter at once. Speed
// 5 then steps it at blanks 1, 7 and 13. Bit 3 of the mode, as in 0x0508, freezes it.
TEST_F(VideoController, VblankAdvancesAnimationEverySpeedPlusOne) {
    struct anim_case {
        uint16_t mode;
        uint8_t expected[14]; // anim_counter after vertical blank 1..14
    };
    const anim_case cases[] = {
        {0x0500, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3}},
        {0x0000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {0x0100, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
        {0x0508, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        reset_exec_doubles();
        video_reset();
        video_reg_write(reg_mode, c.mode);
        for (int k = 0; k < 14; ++k) {
            cpu_state.pending_interrupts = 0;
            video_vblank();
            EXPECT_EQ(anim_counter, c.expected[k]) << "vertical blank " << k + 1;
            // The interrupt comes whether or not the counter moves.
            EXPECT_EQ(cpu_state.pending_interrupts, 1);
        }
        // None of these modes has bit 0x40, so no vertical blank may start the timer.
        EXPECT_EQ(video_timer_deadline, INT64_MAX);
    }
}

TEST_F(VideoController, AnimationCounterWrapsAtEightBits) {
    anim_counter = 255;
    video_vblank();
    EXPECT_EQ(anim_counter, 0);
    EXPECT_EQ(video_reg_read(reg_mode) & 0x7F, 0);
}

TEST_F(VideoController, VblankKeepsOtherPendingLevels) {
    cpu_state.pending_interrupts = 6;
    video_vblank();
    EXPECT_EQ(cpu_state.pending_interrupts, 7);
}

// Unlike an expiry, this restart counts from the current cycle and replaces the deadline still
// ahead: 184894 + (10 + 1) * 2.
TEST_F(VideoController, VblankRestartsTimerWithControl0x40) {
    cpu_state.cycle_count = 184894;
    video_timer_reload = 10;
    video_timer_deadline = 1000000;
    video_reg_write(reg_mode, 0x40);
    video_vblank();
    EXPECT_EQ(video_timer_deadline, 184894 + 22);
    EXPECT_EQ(lowered_cycle_limits, std::vector<int64_t>{184894 + 22});
    // Without the bit the deadline stays.
    lowered_cycle_limits.clear();
    // 0x30 holds the low-word start and interrupt bits, neither of which lets a vertical blank
    // touch the timer.
    video_reg_write(reg_mode, 0x30);
    video_vblank();
    EXPECT_EQ(video_timer_deadline, 184894 + 22);
    EXPECT_TRUE(lowered_cycle_limits.empty());
}

} // namespace
