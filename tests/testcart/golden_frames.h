// CRC-32 of the RGB pixels of chosen frames of the test cartridge. Regenerate
// deliberately, when the cartridge or its layout changes, with
//   SKELWYN_PRINT_GOLDEN=1 build/tests/testcart/testcart_e2e_test --gtest_filter='CartGolden.*'
// and paste the printed rows here.
#pragma once

#include <cstdint>

#include "tests/testcart/cart_runs.h"

namespace testcart {

struct golden_frame {
    run_kind run;
    int frame;
    uint32_t crc;
};

// One row a line, as the regeneration prints them.
// clang-format off
inline constexpr golden_frame golden_frames[] = {
    {run_kind::scene, boot_frame, 0x2F41A15C},
    {run_kind::scene, still_frame, 0xE0AA3AB5},
    {run_kind::scene, moved_frame, 0xD469BCDC},
    {run_kind::watchdog, reboot_frame, 0x71679F63},
    {run_kind::watchdog, restarted_frame, 0x76F15AD9},
};
// clang-format on

} // namespace testcart
