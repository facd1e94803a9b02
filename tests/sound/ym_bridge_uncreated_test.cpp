// The bridge before its first create: silence, zero reads, ignored writes.
#include <gtest/gtest.h>

#include "sound/ym_bridge.h"

namespace {

// Calls the bridge's render, write, reset and read while ym_bridge_instance is still null, then
// checks that none of them has created the chip. The opening assert holds only in a process where
// ym_bridge_create has not run.
TEST(ym_bridge_uncreated, renders_silence_and_reads_zero) {
    ASSERT_EQ(ym_bridge_instance, nullptr);
    stereo_frame frames[6];
    for (auto& frame : frames) frame = {0x1234, -0x1234};
    ym_bridge_render(frames, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].left, 0);
        EXPECT_EQ(frames[i].right, 0);
    }
    EXPECT_EQ(frames[4].left, 0x1234) << "only the frames asked for";
    ym_bridge_write(0, 0x27);
    ym_bridge_write(1, 0x3F);
    ym_bridge_reset();
    for (uint32_t offset = 0; offset < 4; ++offset) EXPECT_EQ(ym_bridge_read(offset), 0);
    EXPECT_EQ(ym_bridge_instance, nullptr);
}

} // namespace
