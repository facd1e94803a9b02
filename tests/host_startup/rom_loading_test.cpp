/*
 * Checks the loaders that bring game files into memory: a single file, the 16-bit byte swap, the
 * program image assembled from file slices and the sprite image interleaved from pairs of files.
 * Small files with a computable byte pattern go into a scratch directory, and the tests compare
 * the returned bytes and, in most cases, the exact text on stderr. A failed load gives null;
 * otherwise the caller owns the buffer and releases it with free. The last test repeats the loads
 * in a process short of address space to reach the out-of-memory errors.
 */
#include "host/rom_loading.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "host/sanitizer/address_sanitizer.h"
#include "tests/common/address_space_limit.h"
#include "tests/host_startup/scratch_dir.h"

namespace {

// Owns one buffer from load_file; free also accepts the null of a refused load. A copy would free
// the same buffer twice, so it is passed by pointer. Use a new object for each load, because
// load_into overwrites data without freeing it.
struct loaded {
    uint8_t* data = nullptr;
    uint64_t size = 0;
    std::string err;
    ~loaded() { std::free(data); }
    // count is not checked against size, so the caller has to make sure that many bytes were
    // loaded.
    std::vector<uint8_t> bytes(uint64_t count) const { return std::vector<uint8_t>(data, data + count); }
};

void load_into(loaded* out, const std::string& directory, const std::string& name) {
    testing::internal::CaptureStderr();
    out->data = load_file(directory.c_str(), name.c_str(), &out->size);
    out->err = testing::internal::GetCapturedStderr();
}

TEST(load_file, reads_the_whole_file) {
    scratch_dir dir;
    const auto content = pattern_bytes(1000, 3);
    dir.write("rom.bin", content);
    loaded file;
    load_into(&file, dir.path(), "rom.bin");
    ASSERT_NE(file.data, nullptr);
    EXPECT_EQ(file.size, 1000u);
    EXPECT_EQ(file.bytes(1000), content);
    EXPECT_EQ(file.err, "");
}

TEST(load_file, empty_file_is_a_zero_length_buffer) {
    scratch_dir dir;
    dir.write("empty.bin", {});
    loaded file;
    // A marker value: the 0 expected below then proves that the loader stored the size, not that
    // the field merely started at 0.
    file.size = 99;
    load_into(&file, dir.path(), "empty.bin");
    // The non-null pointer is what tells an empty file from a failed load.
    EXPECT_NE(file.data, nullptr);
    EXPECT_EQ(file.size, 0u);
    EXPECT_EQ(file.err, "");
}

// A directory is reported like a missing file, with "cannot open", and not with the "is not a
// regular file" line that a FIFO or a device gets.
TEST(load_file, refusals_name_the_full_path) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("subdir"));
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"missing.bin", "error: cannot open " + dir.file("missing.bin") + "\n"},
        {"subdir", "error: cannot open " + dir.file("subdir") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loaded file;
        load_into(&file, dir.path(), c.name);
        EXPECT_EQ(file.data, nullptr);
        EXPECT_EQ(file.err, c.expected);
    }
}

// A FIFO would be waited on and a device read without end; neither is opened
// for reading. A link to a regular file is one.
TEST(load_file, only_regular_files_are_read) {
    scratch_dir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.rom").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.rom"));
    dir.write("real.rom", pattern_bytes(64, 1));
    std::filesystem::create_symlink(dir.file("real.rom"), dir.file("link.rom"));
    // The FIFO row stands last: should opening it ever block, the other rows have already been
    // checked.
    const struct {
        std::string directory;
        const char* name;
        std::string expected_err;
    } cases[] = {
        {dir.path(), "zero.rom", "error: " + dir.file("zero.rom") + " is not a regular file\n"},
        {"/dev", "null", "error: /dev/null is not a regular file\n"},
        {dir.path(), "link.rom", ""},
        {dir.path(), "fifo.rom", "error: " + dir.file("fifo.rom") + " is not a regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loaded file;
        load_into(&file, c.directory, c.name);
        EXPECT_EQ(file.err, c.expected_err);
        // Only the linked file has no expected message and must load. Pointer and size are tested
        // before bytes(64), which would otherwise read from null or past a shorter buffer.
        if (!c.expected_err.empty()) {
            EXPECT_EQ(file.data, nullptr);
        } else if (file.data && file.size == 64) {
            EXPECT_EQ(file.bytes(64), pattern_bytes(64, 1));
        } else {
            ADD_FAILURE() << "the linked file was not loaded whole";
        }
    }
}

// The size tested is 2^31 = 2147483648, one more than the largest signed 32-bit value. The shift
// is done in int64_t because the result does not fit a 32-bit int. Whether one byte less is
// accepted is not tested here.
TEST(load_file, two_gib_or_more_is_refused_without_reading) {
    scratch_dir dir;
    dir.write("huge.bin", {});
    // A sparse file: the size is what matters, no data is written.
    ASSERT_EQ(truncate(dir.file("huge.bin").c_str(), int64_t{1} << 31), 0);
    loaded file;
    load_into(&file, dir.path(), "huge.bin");
    EXPECT_EQ(file.data, nullptr);
    EXPECT_EQ(file.err, "error: " + dir.file("huge.bin") + " is too large\n");
}

// The full path has 1100 + 6 = 1106 characters, so a message built in a buffer of 1024 would be
// cut and differ. The directory need not exist, as the open is meant to fail.
TEST(load_file, a_path_past_1024_characters_is_named_in_full) {
    const std::string directory(1100, 'd');
    loaded file;
    load_into(&file, directory, "x.rom");
    EXPECT_EQ(file.data, nullptr);
    EXPECT_EQ(file.err, "error: cannot open " + directory + "/x.rom\n");
}

TEST(swap_bytes16, swaps_whole_words_and_keeps_an_odd_last_byte) {
    // Each row is what the first bytes of 1, 2, 3 ... become; its size is the
    // length passed. Bytes past the length must stay as they are.
    const std::vector<uint8_t> swapped_prefixes[] = {
        {},
        {1},
        {2, 1},
        {2, 1, 3},
        {2, 1, 4, 3},
        {2, 1, 4, 3, 5},
        {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 15},
        {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15},
    };
    for (const auto& prefix : swapped_prefixes) {
        std::vector<uint8_t> buffer(16);
        std::iota(buffer.begin(), buffer.end(), 1);
        std::vector<uint8_t> expected = prefix;
        // The tail is copied while buffer still holds 1 to 16, before the swap changes it in
        // place. For length 3 the result must be 2, 1, 3, then 4 to 16; a swap that ran on to a
        // whole word would put 4 at index 2.
        expected.insert(expected.end(), buffer.begin() + std::ssize(prefix), buffer.end());
        swap_bytes16(buffer.data(), prefix.size());
        EXPECT_EQ(buffer, expected) << "length " << prefix.size();
    }
}

// A program image of 16 bytes built from one or two slices.
game_descriptor program_layout(rom_load_entry first, rom_load_entry second = {}) {
    game_descriptor d{};
    d.program_rom_size = 16;
    d.program_roms[0] = first;
    d.program_roms[1] = second;
    return d;
}

struct program_case {
    const char* name;
    game_descriptor descriptor;
    size_t a_size;                 // size of a.rom (pattern seed 0x10); b.rom is 8 bytes (seed 0x80)
    std::vector<uint8_t> expected; // empty: refused
    std::string expected_err;
};

// A slice must fit both its file and the image: 2 + 6 = 8 is too much for a file of 7 bytes, and
// 12 + 5 = 17 for an image of 16. In the two wrap rows 0xFFFFFFF8 + 0x10 would come out as 8 in
// 32-bit arithmetic and look valid, so the check must not use a wrapped sum. The refusals share
// one message, which names the slice's file even when the image is what is too small.
TEST(load_program_roms, slices_are_copied_swapped_and_checked) {
    // Byte i of a.rom as pattern_bytes writes it for seed 0x10, cut to 8 bits: a(2) is 0x10 + 14 =
    // 0x1E. If the pattern changes, both lambdas have to follow.
    const auto a = [](size_t i) { return static_cast<uint8_t>(0x10 + i * 7); };
    const auto b = [](size_t i) { return static_cast<uint8_t>(0x80 + i * 7); };
    const std::vector<program_case> cases = {
        {"one slice, no swap, rest zero",
         program_layout({"a.rom", 2, 4, 6, 0}),
         8,
         {0, 0, 0, 0, a(2), a(3), a(4), a(5), a(6), a(7), 0, 0, 0, 0, 0, 0},
         ""},
        {"file longer than its slice",
         program_layout({"a.rom", 0, 0, 4, 0}),
         100,
         {a(0), a(1), a(2), a(3), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         ""},
        {"swapped slice",
         program_layout({"a.rom", 0, 0, 4, 1}),
         4,
         {a(1), a(0), a(3), a(2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         ""},
        {"odd swapped slice keeps its last byte",
         program_layout({"a.rom", 0, 0, 5, 1}),
         5,
         {a(1), a(0), a(3), a(2), a(4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         ""},
        {"two slices fill the image",
         program_layout({"a.rom", 0, 0, 8, 1}, {"b.rom", 0, 8, 8, 0}),
         8,
         {a(1), a(0), a(3), a(2), a(5), a(4), a(7), a(6), b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7)},
         ""},
        {"file one byte short",
         program_layout({"a.rom", 2, 0, 6, 0}),
         7,
         {},
         "error: a.rom is smaller than the layout expects\n"},
        {"slice past the image end",
         program_layout({"a.rom", 0, 12, 5, 0}),
         8,
         {},
         "error: a.rom is smaller than the layout expects\n"},
        {"file offset sum wraps 32 bits",
         program_layout({"a.rom", 0xFFFFFFF8u, 0, 0x10, 0}),
         64,
         {},
         "error: a.rom is smaller than the layout expects\n"},
        {"image offset sum wraps 32 bits",
         program_layout({"a.rom", 0, 0xFFFFFFF8u, 0x10, 0}),
         64,
         {},
         "error: a.rom is smaller than the layout expects\n"},
        {"second slice does not fit",
         program_layout({"a.rom", 0, 0, 8, 0}, {"b.rom", 0, 8, 9, 0}),
         8,
         {},
         "error: b.rom is smaller than the layout expects\n"},
    };
    for (const program_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("a.rom", pattern_bytes(c.a_size, 0x10));
        dir.write("b.rom", pattern_bytes(8, 0x80));
        testing::internal::CaptureStderr();
        uint8_t* image = load_program_roms(dir.path().c_str(), &c.descriptor);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected_err);
        if (c.expected.empty()) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(image, image + 16), c.expected);
        }
        std::free(image);
    }
}

// The first slice is good and the second file is absent. The result is null, not a half-filled
// image, and no size message follows the open error.
TEST(load_program_roms, missing_file_prints_only_the_open_error) {
    scratch_dir dir;
    dir.write("a.rom", pattern_bytes(8, 0));
    const game_descriptor d = program_layout({"a.rom", 0, 0, 8, 0}, {"gone.rom", 0, 8, 8, 0});
    testing::internal::CaptureStderr();
    uint8_t* image = load_program_roms(dir.path().c_str(), &d);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open " + dir.file("gone.rom") + "\n");
    EXPECT_EQ(image, nullptr);
}

// Four pairs into a 32-byte image, like four 4 MB pairs into 32 MB.
game_descriptor sprite_layout() {
    game_descriptor d{};
    d.sprite_rom_size = 32;
    d.sprite_rom_pairs[0] = {"c1", "c2"};
    d.sprite_rom_pairs[1] = {"c3", "c4"};
    d.sprite_rom_pairs[2] = {"c5", "c6"};
    d.sprite_rom_pairs[3] = {"c7", "c8"};
    return d;
}

void write_sprite_files(const scratch_dir& dir, size_t size) {
    // Every file gets its own seed, so a mixed-up file shows in the bytes. For c8 the product
    // 0x100 wraps to 0 in the cast, which no other file uses.
    for (int i = 1; i <= 8; ++i) dir.write("c" + std::to_string(i), pattern_bytes(size, uint8_t(i * 0x20)));
}

TEST(load_sprite_roms, pairs_interleave_even_then_odd) {
    scratch_dir dir;
    write_sprite_files(dir, 4);
    const game_descriptor d = sprite_layout();
    testing::internal::CaptureStderr();
    uint8_t* image = load_sprite_roms(dir.path().c_str(), &d);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(image, nullptr);
    for (int pair = 0; pair < 4; ++pair) {
        // Pair p consists of files c(2p + 1) and c(2p + 2), hence the two seeds.
        const auto even = pattern_bytes(4, uint8_t((2 * pair + 1) * 0x20));
        const auto odd = pattern_bytes(4, uint8_t((2 * pair + 2) * 0x20));
        for (int j = 0; j < 4; ++j) {
            // The first file supplies the even offsets and the second the odd ones. For pair 1 and
            // j = 2, byte 2 of c3 lands at 8 + 4 = 12 and byte 2 of c4 at 13.
            EXPECT_EQ(image[pair * 8 + 2 * j], even[j]) << "pair " << pair << " byte " << j;
            EXPECT_EQ(image[pair * 8 + 2 * j + 1], odd[j]) << "pair " << pair << " byte " << j;
        }
    }
    std::free(image);
}

TEST(load_sprite_roms, smaller_files_leave_the_rest_zero) {
    scratch_dir dir;
    write_sprite_files(dir, 3); // 3 of 4 bytes: 24 of 32 bytes filled
    const game_descriptor d = sprite_layout();
    uint8_t* image = load_sprite_roms(dir.path().c_str(), &d);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[0], pattern_bytes(1, 0x20)[0]);
    EXPECT_EQ(image[6], pattern_bytes(1, 0x60)[0]); // the second pair starts right after the first
    for (int i = 24; i < 32; ++i) EXPECT_EQ(image[i], 0) << "byte " << i;
    // The last byte filled is the third of c8. Pairs are packed by their real size, so the fourth
    // one covers 18 to 23 and not a fixed slot from 24 on.
    EXPECT_EQ(image[23], pattern_bytes(3, uint8_t(8 * 0x20))[2]);
    std::free(image);
}

// An empty expected_err still means a null result: unequal sizes and an overflowing image are
// refused without a message. With files of 5 bytes a pair takes 10, so three pairs use 30 of 32
// and the fourth does not fit. When both files of a pair are missing, both are reported, so the
// second is tried even after the first failed.
TEST(load_sprite_roms, failures) {
    struct sprite_case {
        const char* name;
        std::function<void(const scratch_dir&)> setup;
        std::string expected_err; // with DIR for the directory
    };
    const std::vector<sprite_case> cases = {
        {"sizes of a pair differ", [](const scratch_dir& dir) { dir.write("c4", pattern_bytes(3, 1)); }, ""},
        {"pairs overflow the image", [](const scratch_dir& dir) { write_sprite_files(dir, 5); }, ""},
        {"both files of a pair missing",
         [](const scratch_dir& dir) {
             std::filesystem::remove(dir.file("c3"));
             std::filesystem::remove(dir.file("c4"));
         },
         "error: cannot open DIR/c3\nerror: cannot open DIR/c4\n"},
        {"odd file missing", [](const scratch_dir& dir) { std::filesystem::remove(dir.file("c8")); },
         "error: cannot open DIR/c8\n"},
    };
    const game_descriptor d = sprite_layout();
    for (const sprite_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        write_sprite_files(dir, 4);
        // Runs after the good files are written, so a row only has to spoil what it is about.
        c.setup(dir);
        testing::internal::CaptureStderr();
        uint8_t* image = load_sprite_roms(dir.path().c_str(), &d);
        std::string expected = c.expected_err;
        // The scratch directory is known only once the row runs, so the rows write DIR and each
        // occurrence is filled in here.
        for (size_t at; (at = expected.find("DIR")) != std::string::npos;)
            expected.replace(at, 3, dir.path());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        EXPECT_EQ(image, nullptr);
        // Does nothing for the expected null; it releases an image that was returned against
        // expectation.
        std::free(image);
    }
}

// A file or an image that does not fit in memory: an "error: " line and null,
// in a child whose address space may grow by only 4 MB.
TEST(rom_memory, files_and_images_that_do_not_fit_fail) {
#ifdef SKELWYN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator stops the process on a failed allocation";
#endif
    constexpr uint32_t mib = 1 << 20;
    scratch_dir dir;
    dir.write("big.rom", {});
    // Gives the file 16 MiB without writing data. That is four times the room the child gets, so a
    // buffer for it cannot be allocated.
    ASSERT_EQ(truncate(dir.file("big.rom").c_str(), 16 * mib), 0);
    game_descriptor program = program_layout({"big.rom", 0, 0, 16, 0});
    // Raised from the 16 bytes set by program_layout so that the image itself cannot be allocated.
    // The slice names the big file too, so expecting only the image's message also fixes the
    // order: loading the file first would report that file instead.
    program.program_rom_size = 16 * mib;
    // Names no files, because allocating the image already has to fail.
    game_descriptor sprites{};
    sprites.sprite_rom_size = 16 * mib;
    const std::string directory = dir.path();
    const struct {
        const char* name;
        std::function<bool()> load; // true when it failed as it should
        std::string err;
    } cases[] = {
        {"a file",
         [&directory] {
             uint64_t size = 0;
             return load_file(directory.c_str(), "big.rom", &size) == nullptr;
         },
         "error: out of memory loading " + dir.file("big.rom") + "\n"},
        {"the program image",
         [&directory, &program] { return !load_program_roms(directory.c_str(), &program); },
         "error: out of memory for the program image\n"},
        {"the sprite image",
         [&directory, &sprites] { return !load_sprite_roms(directory.c_str(), &sprites); },
         "error: out of memory for the sprite image\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda runs in the limited child, and its result comes back as the exit code: 0 when
        // the load returned null, 1 when it got its memory.
        const limited_run run = run_with_address_space_room(4 * mib, [&c] { return c.load() ? 0 : 1; });
        // A signal would mean that the loader crashed, for example by writing through the null
        // pointer, instead of reporting the error.
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

} // namespace
