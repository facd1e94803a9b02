// The cartridge's watchdog path: once it stops kicking, the machine restarts
// through the system program 1,622,015 cycles after the last kick.
#include <gtest/gtest.h>

#include "tests/testcart/cart_runs.h"
#include "tests/testcart/screen.h"

namespace {

using namespace testcart;

bool watchdog_ran() { return get_run(run_kind::watchdog).frames.size() == 5; }
const rgb_image& watchdog_frame(int frame) { return get_run(run_kind::watchdog).frames.at(frame); }

// The last kick fell on line 128, frame row 112; the reset comes one cycle
// before the same point eight frames on, so row 112 may show either machine.
constexpr int kick_row = halt_kick_line - 16;

bool rows_equal(const rgb_image& a, const rgb_image& b, int first, int last) {
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// Pixels of rows first-last in neither of the two colours.
int pixels_besides(const rgb_image& image, int first, int last, uint32_t a, uint32_t b) {
    int count = 0;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < image.width; ++x) count += image.at(x, y) != a && image.at(x, y) != b;
    return count;
}

TEST(CartWatchdog, HaltedCartridgeStaysOnScreenForEightFrames) {
    ASSERT_TRUE(watchdog_ran());
    const auto& before = watchdog_frame(halt_frame - 1);
    const auto& frozen = watchdog_frame(frozen_frame);
    EXPECT_EQ(read_text(frozen, halt_message.col, halt_message.row,
                        static_cast<int>(halt_message.text.size()), rgb_of(yellow), fix_style::cartridge),
              halt_message.text);
    // The main loop printed its counter one last time in the halt frame, then stopped.
    const auto count_before = read_value(before, field_frame, 4);
    const auto count_frozen = read_value(frozen, field_frame, 4);
    ASSERT_EQ(count_before.find('?'), std::string::npos) << count_before;
    ASSERT_EQ(count_frozen.find('?'), std::string::npos) << count_frozen;
    EXPECT_EQ(std::stoi(count_frozen, nullptr, 16), std::stoi(count_before, nullptr, 16) + 1);
    EXPECT_EQ(read_value(frozen, field_boot, 4), "0001");
}

TEST(CartWatchdog, ResetLandsOnTheKickLineEightFramesLater) {
    ASSERT_TRUE(watchdog_ran());
    const auto& frozen = watchdog_frame(frozen_frame);
    const auto& split = watchdog_frame(split_frame);
    EXPECT_TRUE(rows_equal(frozen, split, 0, kick_row - 1)) << "rows above line 128 still show the cartridge";
    // Below it the reset machine shows no sprites and no cartridge text: only
    // the system's backdrop and what the system program has printed so far.
    const uint32_t backdrop = rgb_of(system_backdrop), ink = rgb_of(system_ink);
    EXPECT_GT(pixels_besides(frozen, kick_row + 1, 223, backdrop, ink), 1000);
    EXPECT_EQ(pixels_besides(split, kick_row + 1, 223, backdrop, ink), 0);
}

TEST(CartWatchdog, SystemProgramBootsAgainThenTheCartridge) {
    ASSERT_TRUE(watchdog_ran());
    const auto& reboot = watchdog_frame(reboot_frame);
    const uint32_t ink = rgb_of(system_ink);
    const auto& first = system_lines[0];
    EXPECT_EQ(
        read_text(reboot, first.col, first.row, static_cast<int>(first.text.size()), ink, fix_style::system),
        first.text);
    // Work RAM survives the watchdog: the system program counts its second start.
    EXPECT_EQ(read_text(reboot, field_starts.col, field_starts.row, 2, ink, fix_style::system), "02");

    const auto& restarted = watchdog_frame(restarted_frame);
    EXPECT_EQ(read_value(restarted, field_boot, 4), "0002") << "backup RAM keeps the cartridge's start count";
    EXPECT_EQ(read_value(restarted, field_lock, 2), "OK");
    EXPECT_EQ(read_value(restarted, field_time, 21), "2026-12-16 3 11:30:05");
}

} // namespace
