// Whole frames of the test cartridge against their recorded CRC-32s.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "tests/testcart/golden_frames.h"

namespace {

using namespace testcart;

// Any kind other than watchdog is named scene, which fits the two kinds used in golden_frames.
const char* run_name(run_kind kind) { return kind == run_kind::watchdog ? "watchdog" : "scene"; }

// Gives the constant's name and not its number, so a printed row can be pasted into the table. A
// frame added to the table needs its name here as well, or its row is printed with "?".
const char* frame_name(run_kind kind, int frame) {
    if (kind == run_kind::watchdog) {
        if (frame == reboot_frame) return "reboot_frame";
        if (frame == restarted_frame) return "restarted_frame";
    } else {
        if (frame == boot_frame) return "boot_frame";
        if (frame == still_frame) return "still_frame";
        if (frame == moved_frame) return "moved_frame";
    }
    return "?";
}

TEST(CartGolden, ChosenFramesMatchTheirRecordedCrc) {
    const bool print = std::getenv("SKELWYN_PRINT_GOLDEN") != nullptr;
    for (const auto& golden : golden_frames) {
        const auto& run = get_run(golden.run);
        // Fatal, because at() on the next line would throw for a frame that was not captured.
        ASSERT_TRUE(run.frames.count(golden.frame)) << run_name(golden.run) << " frame " << golden.frame;
        const auto& rgb = run.frames.at(golden.frame).rgb;
        const auto crc = static_cast<uint32_t>(crc32(0, rgb.data(), static_cast<uInt>(rgb.size())));
        // Printing does not replace the comparison. A changed frame still fails below, but that
        // check is not fatal, so one pass prints the rows of all changed frames.
        if (print)
            std::printf("    {run_kind::%s, %s, 0x%08X},\n", run_name(golden.run),
                        frame_name(golden.run, golden.frame), crc);
        EXPECT_EQ(crc, golden.crc)
            << run_name(golden.run) << " frame " << golden.frame << " changed. If the "
            << "cartridge changed on purpose, regenerate tests/testcart/golden_frames.h "
               "with: SKELWYN_PRINT_GOLDEN=1 build/tests/testcart/testcart_e2e_test "
               "--gtest_filter='CartGolden.*'";
    }
}

} // namespace
