// Reading back the WAV file of a run and measuring what it holds: where the
// sound starts and stops, and the frequency of a tone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace testcart {

// 16-bit stereo, split into its two sides.
struct stereo_wav {
    uint32_t rate = 0;
    uint32_t declared_bytes = 0; // the data chunk's size as the header gives it
    std::vector<int16_t> left, right;
    size_t frames() const { return left.size(); }
};

// An empty result when the file is missing or not 16-bit stereo PCM.
stereo_wav read_wav(const std::filesystem::path& path);

// The first and last frame in [from, to) where either side is not zero.
struct stretch {
    size_t first;
    size_t last;
    size_t length() const { return last - first + 1; }
};
std::optional<stretch> sounding_stretch(const stereo_wav& wav, size_t from, size_t to);

// The longest run of frames in [from, to) with both sides at zero.
size_t longest_silence(const stereo_wav& wav, size_t from, size_t to);

// A periodic wave's frequency from the times at which it rises through its
// mean, each found between two frames by linear interpolation; 0 when it
// crosses fewer than twice.
double rising_crossing_hz(std::span<const int16_t> samples, double rate);

} // namespace testcart
