// Reading the runtime's PNG screenshots back into pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testcart {

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, rows top to bottom

    // 0xRRGGBB
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

// An 8-bit RGB PNG; throws std::runtime_error on anything else.
rgb_image read_png(const std::filesystem::path& path);

} // namespace testcart
