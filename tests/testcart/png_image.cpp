/*
 * Decodes a PNG file into packed RGB rows. read_png checks the signature, walks the chunks to
 * collect the image size and the compressed data, inflates that in one call, then undoes each
 * row's filter. The filters predict a byte from bytes already decoded, so rows must be handled top
 * to bottom and left to right.
 */
#include "tests/testcart/png_image.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testcart {
namespace {

uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]); }

// Picks whichever of left, above and above-left is closest to a + b - c, with ties going to a,
// then b. For a = 10, b = 20, c = 15 the estimate is 15, so c is returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

} // namespace

rgb_image read_png(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0)
        throw std::runtime_error(path.string() + " is not a PNG file");

    rgb_image image;
    std::vector<uint8_t> compressed;
    // A chunk is 4 bytes of length, 4 of type, the data and a 4-byte CRC, hence 12 bytes besides
    // the data.
    for (size_t pos = 8; pos + 12 <= file.size();) {
        const uint32_t length = be32(&file[pos]);
        if (pos + 12 + length > file.size()) throw std::runtime_error(path.string() + ": truncated chunk");
        const std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const uint8_t* data = &file[pos + 8];
        if (type == "IHDR") {
            image.width = static_cast<int>(be32(data));
            image.height = static_cast<int>(be32(data + 4));
            if (data[8] != 8 || data[9] != 2 || data[12] != 0)
                throw std::runtime_error(path.string() + ": not 8-bit RGB without interlace");
        } else if (type == "IDAT") {
            // The data chunks are slices of a single zlib stream, so they are joined before
            // inflating.
            compressed.insert(compressed.end(), data, data + length);
        }
        pos += 12 + length;
    }
    // Each row of the inflated data starts with one filter byte: a width of 320 gives a stride of
    // 960 and 961 bytes per raw row.
    const size_t stride = static_cast<size_t>(image.width) * 3;
    std::vector<uint8_t> raw((stride + 1) * image.height);
    uLongf raw_size = raw.size();
    // raw_size goes in as the room available and comes back as the bytes produced, so data that
    // ends too early is refused as well.
    if (uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()) != Z_OK ||
        raw_size != raw.size())
        throw std::runtime_error(path.string() + ": bad image data");

    image.rgb.resize(stride * image.height);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* src = &raw[y * (stride + 1) + 1];
        uint8_t* row = &image.rgb[y * stride];
        const uint8_t* up = y > 0 ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // a is the same colour component one pixel to the left, b the one above and c the one
            // above-left. Neighbours outside the image count as 0.
            const int a = i >= 3 ? row[i - 3] : 0, b = up ? up[i] : 0, c = (up && i >= 3) ? up[i - 3] : 0;
            int predictor = 0;
            switch (filter) {
            case 0: predictor = 0; break;
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = paeth(a, b, c); break;
            default: throw std::runtime_error(path.string() + ": bad row filter");
            }
            // The sum wraps at 256 as the filters require: 0xFF plus a predictor of 5 gives 4.
            row[i] = static_cast<uint8_t>(src[i] + predictor);
        }
    }
    return image;
}

} // namespace testcart
