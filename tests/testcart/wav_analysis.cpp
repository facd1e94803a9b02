/*
 * Loads 16-bit stereo PCM into separate left and right vectors, then measures sound, silence and
 * pitch on them. The two range scans clamp their end to the frames held and count a frame as
 * silent only when both sides are exactly zero. The pitch measure works on one plain run of
 * samples, so the caller picks the side and the range.
 */
#include "tests/testcart/wav_analysis.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace testcart {
namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

} // namespace

stereo_wav read_wav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no bytes. The size test below must come first, because
    // le16 and le32 do not check bounds.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    stereo_wav wav;
    // The canonical 44-byte header: format 1, two channels, 16 bits.
    if (bytes.size() < 44 || le16(bytes, 20) != 1 || le16(bytes, 22) != 2 || le16(bytes, 34) != 16)
        return wav;
    wav.rate = le32(bytes, 24);
    wav.declared_bytes = le32(bytes, 40);
    // The loop runs to the real end of the file, not to declared_bytes, and drops an incomplete
    // last frame.
    for (size_t i = 44; i + 3 < bytes.size(); i += 4) {
        wav.left.push_back(int16_t(le16(bytes, i)));
        wav.right.push_back(int16_t(le16(bytes, i + 2)));
    }
    return wav;
}

std::optional<stretch> sounding_stretch(const stereo_wav& wav, size_t from, size_t to) {
    to = std::min(to, wav.frames());
    std::optional<stretch> found;
    for (size_t i = from; i < to; ++i) {
        if (wav.left[i] == 0 && wav.right[i] == 0) continue;
        if (!found) found = stretch{i, i};
        found->last = i;
    }
    return found;
}

size_t longest_silence(const stereo_wav& wav, size_t from, size_t to) {
    to = std::min(to, wav.frames());
    size_t longest = 0, run = 0;
    for (size_t i = from; i < to; ++i) {
        run = wav.left[i] == 0 && wav.right[i] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

double rising_crossing_hz(std::span<const int16_t> samples, double rate) {
    if (samples.size() < 2) return 0;
    double mean = 0;
    for (int16_t s : samples) mean += s;
    mean /= double(samples.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const double before = samples[i - 1] - mean, after = samples[i] - mean;
        // A sample exactly on the mean counts as already risen, so -1, 0, 1 is one crossing. The
        // test also keeps after - before above zero for the division.
        if (!(before < 0 && after >= 0)) continue;
        // With before = -1 and after = 3 the crossing lies a quarter of the way from frame i - 1
        // to frame i.
        const double at = double(i - 1) + -before / (after - before);
        if (crossings++ == 0) first = at;
        last = at;
    }
    // n crossings span n - 1 periods: three crossings over 200 frames at 48,000 Hz give 2 x 48,000
    // / 200 = 480 Hz.
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

} // namespace testcart
