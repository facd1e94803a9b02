/*
 * Checks written PNG files twice over: by walking their bytes and by decoding them with zlib. In
 * the size tests a generated pattern is written to a temporary file, read back, split into chunks,
 * and the IDAT stream is then split into its stored deflate blocks. The layout is compared with
 * each case's expected sizes, and the decoded rows with the source pixels. Further tests cover
 * refused writes, the running CRC and single chunks written straight to an open file.
 */
#include "host/png_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

#include "test_support.h"

namespace {

// Each byte is widened before its shift, because a plain uint8_t promotes to int and 137 << 24
// would not fit there.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Deflate stores block lengths low byte first, unlike PNG's own fields: E3 48 reads as 18659.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct png_chunk {
    std::string type;
    std::vector<uint8_t> data;
    // As read from the file; the parser does not check it, the size test recomputes it.
    uint32_t stored_crc;
};

// Splits a PNG file into its chunks, checking the signature and that nothing trails.
std::vector<png_chunk> parse_png(const std::vector<uint8_t>& file) {
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<png_chunk> chunks;
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(0, std::memcmp(file.data(), signature, 8));
    size_t at = 8;
    // 12 bytes is the smallest chunk: length, type and CRC around no data.
    while (at + 12 <= file.size()) {
        uint32_t length = be32(&file[at]);
        // A length that runs past the end stops the walk here, so the size check after the loop
        // reports it and nothing is read out of range.
        if (at + 12 + length > file.size()) break;
        png_chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        chunk.stored_crc = be32(&file[at + 8 + length]);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last whole chunk";
    return chunks;
}

// Pixels whose channels all differ, with an alpha that must be dropped.
std::vector<uint32_t> test_pattern(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint32_t state = 0x12345678;
    for (auto& p : pixels) {
        // Unsigned arithmetic wraps, and the fixed start value gives the same pixels on every run.
        state = state * 1664525u + 1013904223u;
        p = state;
    }
    return pixels;
}

struct stored_block {
    bool final;
    uint32_t length;
};

// Walks the stored deflate blocks of a zlib stream made by the writer.
std::vector<stored_block> stored_blocks(const std::vector<uint8_t>& stream) {
    std::vector<stored_block> blocks;
    // The blocks start behind the two-byte zlib header.
    size_t at = 2;
    while (at + 5 <= stream.size()) {
        uint8_t head = stream[at];
        // Bit 0 marks the final block, bits 1 and 2 are zero for a stored one, and the remaining
        // padding must be zero too.
        EXPECT_EQ(head & 0xFE, 0) << "not a stored block at " << at;
        uint16_t length = le16(&stream[at + 1]);
        uint16_t complement = le16(&stream[at + 3]);
        // The cast cuts the promoted int back to 16 bits: length 4 must be followed by 0xFFFB.
        EXPECT_EQ(static_cast<uint16_t>(~length), complement);
        blocks.push_back({(head & 1) != 0, length});
        at += 5 + length;
        // Stopping at the final block leaves surplus bytes to the size check instead of reading
        // them as another block.
        if (head & 1) break;
    }
    EXPECT_EQ(at + 4, stream.size()) << "the Adler-32 must follow the final block";
    return blocks;
}

struct png_case {
    int width;
    int height;
    // Size of the whole zlib stream. For 320x224 the rows take 224 * 961 = 215264 bytes; four
    // block headers of 5 and 6 bytes of zlib framing make 215290.
    uint64_t idat_bytes;
    std::vector<uint32_t> block_lengths;
};

void PrintTo(const png_case& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class png_sizes : public ::testing::TestWithParam<png_case> {};

TEST_P(png_sizes, decodes_to_the_same_pixels_with_a_valid_layout) {
    const png_case& c = GetParam();
    temp_dir dir;
    std::string path = dir.file("shot.png");
    std::vector<uint32_t> pixels = test_pattern(c.width, c.height);
    ASSERT_EQ(0, write_png(path.c_str(), pixels.data(), c.width, c.height));

    std::vector<uint8_t> file = read_file(path);
    // Signature, then IHDR, IDAT and IEND with 12 bytes of framing each.
    EXPECT_EQ(8 + 25 + (c.idat_bytes + 12) + 12, file.size());
    std::vector<png_chunk> chunks = parse_png(file);
    ASSERT_EQ(3u, chunks.size());
    EXPECT_EQ("IHDR", chunks[0].type);
    EXPECT_EQ("IDAT", chunks[1].type);
    EXPECT_EQ("IEND", chunks[2].type);
    EXPECT_TRUE(chunks[2].data.empty());
    for (const auto& chunk : chunks) {
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
        // zlib's crc32 returns its start value for a null buffer, which an empty vector may hand
        // out, so calling it for IEND could lose the CRC of the type.
        if (!chunk.data.empty()) crc = crc32(crc, chunk.data.data(), static_cast<uInt>(chunk.data.size()));
        EXPECT_EQ(crc, chunk.stored_crc) << chunk.type;
    }

    const std::vector<uint8_t>& ihdr = chunks[0].data;
    ASSERT_EQ(13u, ihdr.size());
    EXPECT_EQ(uint32_t(c.width), be32(&ihdr[0]));
    EXPECT_EQ(uint32_t(c.height), be32(&ihdr[4]));
    // 8 bits per channel, colour type 2 (RGB without alpha), then the standard compression and
    // filter methods and no interlacing.
    EXPECT_EQ((std::vector<uint8_t>{8, 2, 0, 0, 0}), std::vector<uint8_t>(ihdr.begin() + 8, ihdr.end()));

    const std::vector<uint8_t>& stream = chunks[1].data;
    // Every row is one filter byte followed by three bytes per pixel.
    uint64_t image_size = static_cast<uint64_t>(c.height) * (3 * c.width + 1);
    EXPECT_EQ(c.idat_bytes, stream.size());
    EXPECT_EQ(image_size + 5 * c.block_lengths.size() + 6, stream.size());
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(0x78, stream[0]);
    EXPECT_EQ(0x01, stream[1]);
    std::vector<stored_block> blocks = stored_blocks(stream);
    ASSERT_EQ(c.block_lengths.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); i++) {
        EXPECT_EQ(c.block_lengths[i], blocks[i].length) << "block " << i;
        EXPECT_EQ(i + 1 == blocks.size(), blocks[i].final) << "block " << i;
    }

    // Independent decoder: zlib checks the block structure and the Adler-32.
    std::vector<uint8_t> image(image_size + 1);
    // Goes in as the capacity and comes out as the decoded length. The spare byte lets an image
    // one byte too long show up as a wrong length.
    uLongf image_length = static_cast<uLongf>(image.size());
    ASSERT_EQ(Z_OK,
              uncompress(image.data(), &image_length, stream.data(), static_cast<uLong>(stream.size())));
    ASSERT_EQ(image_size, image_length);
    uLong adler = adler32(adler32(0, nullptr, 0), image.data(), static_cast<uInt>(image_size));
    EXPECT_EQ(adler, be32(&stream[stream.size() - 4]));

    for (int y = 0; y < c.height; y++) {
        const uint8_t* row = &image[static_cast<size_t>(y) * (3 * c.width + 1)];
        ASSERT_EQ(0, row[0]) << "filter byte of row " << y;
        for (int x = 0; x < c.width; x++) {
            uint32_t p = pixels[static_cast<size_t>(y) * c.width + x];
            // The file holds R, G, B, while the pixel has red in bits 16 to 23; the mask below
            // leaves out the alpha.
            uint32_t got = uint32_t(row[1 + 3 * x]) << 16 | uint32_t(row[2 + 3 * x]) << 8 | row[3 + 3 * x];
            ASSERT_EQ(p & 0xFFFFFF, got) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    host_outputs, png_sizes,
    ::testing::Values(png_case{320, 224, 215290, {65535, 65535, 65535, 18659}}, // a whole frame
                      png_case{1, 1, 15, {4}},
                      png_case{1456, 15, 65546, {65535}},     // image data of exactly one full block
                      png_case{21845, 1, 65552, {65535, 1}}), // one byte more than a block
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, hence the "x" between the
        // numbers.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST(png_writer, cannot_create_file_returns_minus_one_silently) {
    temp_dir dir;
    std::string path = dir.file("missing/shot.png");
    std::vector<uint32_t> pixels(4, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, write_png(path.c_str(), pixels.data(), 2, 2));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(file_exists(path));
}

TEST(png_writer, empty_image_is_refused_without_a_file) {
    temp_dir dir;
    std::string path = dir.file("empty.png");
    uint32_t pixel = 0;
    // The pixel pointer is valid, so only the zero dimension can cause the refusal.
    EXPECT_EQ(-1, write_png(path.c_str(), &pixel, 0, 1));
    EXPECT_EQ(-1, write_png(path.c_str(), &pixel, 1, 0));
    EXPECT_FALSE(file_exists(path));
}

TEST(png_writer, crc32_matches_the_standard_check_value_and_continues) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0xCBF43926u, crc32_update(0, check, sizeof check));
    EXPECT_EQ(0u, crc32_update(0, nullptr, 0));

    std::vector<uint8_t> data(1000);
    // The i >> 3 term keeps the bytes from repeating every 256.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7 + (i >> 3));
    uint32_t whole = crc32_update(0, data.data(), data.size());
    EXPECT_EQ(crc32(0, data.data(), static_cast<uInt>(data.size())), whole);
    // The cuts at 0 and at the full size make one part empty, which must leave the running CRC
    // unchanged.
    for (size_t cut : {size_t(0), size_t(1), size_t(513), data.size()}) {
        uint32_t first = crc32_update(0, data.data(), cut);
        EXPECT_EQ(whole, crc32_update(first, data.data() + cut, data.size() - cut)) << "cut at " << cut;
    }
}

TEST(png_writer, chunk_without_data_has_length_type_and_crc_only) {
    temp_dir dir;
    std::string path = dir.file("chunk.bin");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    png_write_chunk(file, "IEND", nullptr, 0);
    const uint8_t data[] = {1, 2, 3};
    png_write_chunk(file, "tEXt", data, sizeof data);
    // Closing flushes the buffered bytes, so it has to come before the file is read back.
    std::fclose(file);
    // IEND's CRC is the well-known AE 42 60 82.
    std::vector<uint8_t> expected = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82,
                                     0, 0, 0, 3, 't', 'E', 'X', 't', 1,    2,    3};
    uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>("tEXt"), 4), data, 3);
    for (int shift = 24; shift >= 0; shift -= 8) expected.push_back(static_cast<uint8_t>(crc >> shift));
    EXPECT_EQ(expected, read_file(path));
}

} // namespace
