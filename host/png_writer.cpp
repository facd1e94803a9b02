#include "host/png_writer.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Built on first use; entry 1 is never 0 once built.
uint32_t crc32_table[256];

constexpr uint8_t png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint64_t stored_block_max = 65535;
constexpr uint32_t adler_modulus = 65521;

void put_be32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

void put_le16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void crc32_build_table() {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; bit++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        crc32_table[i] = c;
    }
}

uint32_t adler32(const uint8_t* data, uint64_t length) {
    uint32_t s1 = 1;
    uint32_t s2 = 0;
    for (uint64_t i = 0; i < length; i++) {
        s1 = (s1 + data[i]) % adler_modulus;
        s2 = (s2 + s1) % adler_modulus;
    }
    return s2 * 65536 + s1;
}

// Filter byte 0, then R, G, B of each 0xAARRGGBB pixel; alpha is dropped.
void png_build_image_data(uint8_t* out, const uint32_t* pixels, int width, int height) {
    for (int y = 0; y < height; y++) {
        *out++ = 0;
        const uint32_t* row = pixels + static_cast<uint64_t>(y) * width;
        for (int x = 0; x < width; x++) {
            uint32_t p = row[x];
            *out++ = static_cast<uint8_t>(p >> 16);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p);
        }
    }
}

// A zlib stream of stored deflate blocks; returns its length.
uint64_t png_build_zlib_stream(uint8_t* out, const uint8_t* image, uint64_t image_size) {
    uint8_t* start = out;
    *out++ = 0x78;
    *out++ = 0x01;
    uint64_t done = 0;
    while (done < image_size) {
        uint64_t piece = image_size - done < stored_block_max ? image_size - done : stored_block_max;
        *out++ = done + piece == image_size ? 1 : 0;
        put_le16(out, static_cast<uint16_t>(piece));
        put_le16(out + 2, static_cast<uint16_t>(~piece));
        out += 4;
        std::memcpy(out, image + done, piece);
        out += piece;
        done += piece;
    }
    put_be32(out, adler32(image, image_size));
    out += 4;
    return static_cast<uint64_t>(out - start);
}

} // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* data, uint64_t length) {
    if (crc32_table[1] == 0) crc32_build_table();
    uint32_t c = ~crc;
    for (uint64_t i = 0; i < length; i++) c = (c >> 8) ^ crc32_table[(c ^ data[i]) & 0xFF];
    return ~c;
}

void png_write_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    put_be32(head, length);
    std::memcpy(head + 4, type, 4);
    std::fwrite(head, 1, 8, file);
    if (length != 0) std::fwrite(data, 1, length, file);
    uint32_t crc = crc32_update(0, head + 4, 4);
    if (length != 0) crc = crc32_update(crc, data, length);
    uint8_t tail[4];
    put_be32(tail, crc);
    std::fwrite(tail, 1, 4, file);
}

int write_png(const char* path, const uint32_t* pixels, int width, int height) {
    // PNG has no empty images, and a non-positive size would wrap the buffer sizes.
    if (width <= 0 || height <= 0) return -1;
    uint64_t image_size = static_cast<uint64_t>(height) * (3 * static_cast<uint64_t>(width) + 1);
    uint64_t block_count = (image_size + stored_block_max - 1) / stored_block_max;
    uint64_t stream_capacity = image_size + 5 * block_count + 6;
    // One IDAT chunk holds the whole stream, and its length field is 31 bits.
    if (stream_capacity > 0x7FFFFFFF) return -1;

    // Allocated before the file is created, so a failure leaves no partial file behind.
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[image_size]);
    std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[stream_capacity]);
    if (!image || !stream) return -1;

    FILE* file = std::fopen(path, "wb");
    if (!file) return -1;

    std::fwrite(png_signature, 1, sizeof png_signature, file);
    uint8_t header[13];
    put_be32(header, static_cast<uint32_t>(width));
    put_be32(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;  // bit depth
    header[9] = 2;  // colour type: RGB
    header[10] = 0; // compression
    header[11] = 0; // filter
    header[12] = 0; // interlace
    png_write_chunk(file, "IHDR", header, sizeof header);

    png_build_image_data(image.get(), pixels, width, height);
    uint64_t stream_size = png_build_zlib_stream(stream.get(), image.get(), image_size);
    png_write_chunk(file, "IDAT", stream.get(), static_cast<uint32_t>(stream_size));
    png_write_chunk(file, "IEND", nullptr, 0);
    // The error flag holds any failed write; the close writes what is buffered.
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written ? 0 : -1;
}
