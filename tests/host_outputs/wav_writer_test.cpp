#include "host/wav_writer.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/host_outputs.h"
#include "test_support.h"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
std::string tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
}

std::vector<stereo_frame> test_sound(size_t count) {
    std::vector<stereo_frame> frames(count);
    for (size_t i = 0; i < count; i++) {
        frames[i].left = static_cast<int16_t>(i * 37 - 20000);
        frames[i].right = static_cast<int16_t>(-static_cast<int32_t>(i * 91) + 12345);
    }
    frames[0] = {-32768, 32767};
    if (count > 1) frames[1] = {-1, 1};
    return frames;
}

void expect_header(const std::vector<uint8_t>& file, uint32_t data_bytes) {
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ("RIFF", tag(file, 0));
    EXPECT_EQ(data_bytes + 36, le32(file, 4));
    EXPECT_EQ("WAVE", tag(file, 8));
    EXPECT_EQ("fmt ", tag(file, 12));
    EXPECT_EQ(16u, le32(file, 16));
    EXPECT_EQ(1, le16(file, 20));
    EXPECT_EQ(2, le16(file, 22));
    EXPECT_EQ(55555u, le32(file, 24));
    EXPECT_EQ(222220u, le32(file, 28));
    EXPECT_EQ(4, le16(file, 32));
    EXPECT_EQ(16, le16(file, 34));
    EXPECT_EQ("data", tag(file, 36));
    EXPECT_EQ(data_bytes, le32(file, 40));
}

void expect_samples(const std::vector<uint8_t>& file, const std::vector<stereo_frame>& frames, size_t count) {
    ASSERT_EQ(44 + 4 * count, file.size());
    for (size_t i = 0; i < count; i++) {
        ASSERT_EQ(static_cast<uint16_t>(frames[i].left), le16(file, 44 + 4 * i)) << "left of frame " << i;
        ASSERT_EQ(static_cast<uint16_t>(frames[i].right), le16(file, 46 + 4 * i)) << "right of frame " << i;
    }
}

// Runs the outputs as a headless run uses them, handing the sound over in batches.
std::string record_wav(const temp_dir& dir, const std::vector<stereo_frame>& sound,
                       const std::vector<size_t>& batches) {
    std::string path = dir.file("sound.wav");
    EXPECT_EQ(0, host_open("test", 1, 0, 1, nullptr));
    EXPECT_EQ(0, wav_open(path.c_str()));
    size_t at = 0;
    for (size_t n : batches) {
        audio_output(sound.data() + at, n);
        at += n;
    }
    host_close();
    return path;
}

TEST(wav_writer, sizes_and_samples_after_close) {
    temp_dir dir;
    // The second batch is larger than one video frame's sound.
    std::vector<size_t> batches = {3, 4101, 0, 938};
    std::vector<stereo_frame> sound = test_sound(3 + 4101 + 938);
    std::vector<uint8_t> file = read_file(record_wav(dir, sound, batches));
    expect_header(file, 4 * 5042);
    expect_samples(file, sound, 5042);
}

// While the file is open its header states the sound written up to the last
// full half second, and all of it once asked for by a process that ends at once.
TEST(wav_writer, header_states_the_sound_of_each_half_second_while_the_file_is_open) {
    temp_dir dir;
    const std::string path = dir.file("sound.wav");
    const size_t half = wav_header_interval_bytes / 4;
    std::vector<stereo_frame> sound = test_sound(2 * half + 10);
    ASSERT_EQ(0, host_open("test", 1, 0, 1, nullptr));
    ASSERT_EQ(0, wav_open(path.c_str()));
    struct step {
        size_t frames;        // handed over
        uint32_t data_stated; // in the header afterwards
    };
    const step steps[] = {{half - 1, 0},
                          {1, 4 * half},
                          {half - 1, 4 * half},
                          {10, 4 * (2 * half + 9)},
                          {1, 4 * (2 * half + 9)}};
    size_t at = 0;
    for (const step& s : steps) {
        audio_output(sound.data() + at, s.frames);
        at += s.frames;
        const std::vector<uint8_t> file = read_file(path);
        ASSERT_EQ(44 + 4 * at, file.size()) << "after " << at << " frames";
        EXPECT_EQ(s.data_stated, le32(file, 40)) << "after " << at << " frames";
        EXPECT_EQ(s.data_stated + 36, le32(file, 4)) << "after " << at << " frames";
    }
    wav_write_sizes_now();
    expect_header(read_file(path), static_cast<uint32_t>(4 * at));
    EXPECT_EQ(0, host_close());
    expect_samples(read_file(path), sound, at);
}

// A process that ends at once may be stopped between a write and its count:
// the sizes it leaves are those of the whole stereo frames in the file.
TEST(wav_writer, sizes_at_once_follow_the_file_not_the_count) {
    temp_dir dir;
    const std::string path = dir.file("sound.wav");
    std::vector<stereo_frame> sound = test_sound(100);
    ASSERT_EQ(0, host_open("test", 1, 0, 1, nullptr));
    ASSERT_EQ(0, wav_open(path.c_str()));
    audio_output(sound.data(), 100);
    {
        // A frame and half of the next one that reached the file uncounted.
        std::ofstream uncounted(path, std::ios::binary | std::ios::app);
        uncounted.write("\x01\x02\x03\x04\x05\x06", 6);
    }
    wav_write_sizes_now();
    std::vector<uint8_t> file = read_file(path);
    ASSERT_EQ(44u + 4 * 100 + 6, file.size());
    expect_header(file, 4 * 101);
    host_close();
}

TEST(wav_writer, no_sound_leaves_an_empty_valid_file) {
    temp_dir dir;
    std::vector<uint8_t> file = read_file(record_wav(dir, {}, {}));
    expect_header(file, 0);
    EXPECT_EQ(44u, file.size());
}

TEST(wav_writer, header_bytes) {
    temp_dir dir;
    std::string path = dir.file("header.bin");
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(1, write(out, "x", 1)); // written at the current position
    EXPECT_TRUE(wav_write_header(out, 0x01020304));
    close(out);
    std::vector<uint8_t> file = read_file(path);
    ASSERT_EQ(45u, file.size());
    EXPECT_EQ('x', file[0]);
    expect_header(std::vector<uint8_t>(file.begin() + 1, file.end()), 0x01020304);
}

TEST(wav_writer, cannot_create_file) {
    temp_dir dir;
    std::string path = dir.file("missing/sound.wav");
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, wav_open(path.c_str()));
    EXPECT_EQ("error: cannot write " + path + "\n", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(file_exists(path));
}

struct link_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links; // name and target; "DIR" is the test's directory
    const char* wav;                                        // the --wav name, a link
    const char* file;                                       // the file that the sound reaches
};

void PrintTo(const link_case& c, std::ostream* out) { *out << c.name; }

class wav_through_link : public ::testing::TestWithParam<link_case> {
  protected:
    temp_dir dir;
    void SetUp() override {
        ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
        for (const auto& [name, target] : GetParam().links)
            ASSERT_EQ(0, symlink(replace_all(target, "DIR", dir.path).c_str(), dir.file(name).c_str()));
    }
    void expect_links_kept() const {
        for (const auto& [name, target] : GetParam().links) {
            struct stat info;
            EXPECT_TRUE(lstat(dir.file(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << name;
        }
    }
};

// A link to a file not yet there is written through, as a plain "create or
// replace" open does: the file that it names is created, and the link stays.
TEST_P(wav_through_link, creates_the_file_that_the_link_names) {
    const link_case& c = GetParam();
    const std::vector<stereo_frame> sound = test_sound(10);
    ASSERT_EQ(0, host_open("test", 1, 0, 1, nullptr));
    ASSERT_EQ(0, wav_open(dir.file(c.wav).c_str()));
    audio_output(sound.data(), sound.size());
    EXPECT_EQ(0, host_close());
    const std::vector<uint8_t> file = read_file(dir.file(c.file));
    expect_header(file, 4 * 10);
    expect_samples(file, sound, 10);
    expect_links_kept();
}

// A failed start-up removes the file that it created, not the link.
TEST_P(wav_through_link, failed_start_up_removes_the_file_it_created_and_keeps_the_link) {
    const link_case& c = GetParam();
    ASSERT_EQ(0, wav_open(dir.file(c.wav).c_str()));
    EXPECT_TRUE(file_exists(dir.file(c.file)));
    wav_discard();
    EXPECT_FALSE(file_exists(dir.file(c.file)));
    expect_links_kept();
}

// A relative link names a file beside the link, not in the working directory.
INSTANTIATE_TEST_SUITE_P(
    host_outputs, wav_through_link,
    ::testing::Values(
        link_case{"relative_link", {{"sound.wav", "sub/real.wav"}}, "sound.wav", "sub/real.wav"},
        link_case{
            "relative_link_in_a_folder", {{"sub/sound.wav", "../real.wav"}}, "sub/sound.wav", "real.wav"},
        link_case{"absolute_link", {{"sound.wav", "DIR/sub/real.wav"}}, "sound.wav", "sub/real.wav"},
        link_case{"chain_of_links",
                  {{"sound.wav", "sub/middle.wav"}, {"sub/middle.wav", "real.wav"}},
                  "sound.wav",
                  "sub/real.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

// Through a link to an existing file, a failed start-up leaves it as it was.
TEST(wav_writer, failed_start_up_leaves_the_file_that_a_link_names_as_it_was) {
    temp_dir dir;
    std::ofstream(dir.file("old.wav")) << "earlier sound";
    ASSERT_EQ(0, symlink("old.wav", dir.file("sound.wav").c_str()));
    ASSERT_EQ(0, wav_open(dir.file("sound.wav").c_str()));
    wav_discard();
    const std::vector<uint8_t> file = read_file(dir.file("old.wav"));
    EXPECT_EQ("earlier sound", std::string(file.begin(), file.end()));
    struct stat info;
    EXPECT_TRUE(lstat(dir.file("sound.wav").c_str(), &info) == 0 && S_ISLNK(info.st_mode));
}

// Links that lead to no file that can be written: one line, and nothing made.
TEST(wav_writer, link_to_no_writable_file_is_told) {
    temp_dir dir;
    const struct {
        const char* link;
        const char* target;
    } cases[] = {{"loop.wav", "loop.wav"}, {"into-missing.wav", "missing/sound.wav"}};
    for (const auto& c : cases) {
        const std::string link = dir.file(c.link);
        ASSERT_EQ(0, symlink(c.target, link.c_str()));
        testing::internal::CaptureStderr();
        EXPECT_EQ(-1, wav_open(link.c_str()));
        EXPECT_EQ("error: cannot write " + link + "\n", testing::internal::GetCapturedStderr());
    }
    std::vector<std::string> names = list_dir(dir.path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"into-missing.wav", "loop.wav"}), names);
}

TEST(wav_writer, default_limit_keeps_riff_size_in_32_bits) {
    EXPECT_EQ(0xFFFFFFD8u, wav_data_limit);
    EXPECT_EQ(0u, wav_data_limit % 4);
    EXPECT_LE(uint64_t(wav_data_limit) + 36, 0xFFFFFFFFu);
}

struct limit_case {
    const char* name;
    uint32_t limit;
    std::vector<size_t> batches;
    size_t frames_kept;
    const char* kept; // how much sound the error line says the file keeps; null: no line
};

void PrintTo(const limit_case& c, std::ostream* out) { *out << c.name; }

class wav_limit : public ::testing::TestWithParam<limit_case> {};

// Sound past the limit is an incomplete recording: told at the close, which fails.
TEST_P(wav_limit, stops_at_the_limit_with_a_valid_header_and_tells_it_at_the_close) {
    const limit_case& c = GetParam();
    temp_dir dir;
    size_t total = 0;
    for (size_t n : c.batches) total += n;
    std::vector<stereo_frame> sound = test_sound(total);
    const std::string path = dir.file("sound.wav");

    wav_data_limit = c.limit;
    ASSERT_EQ(0, host_open("test", 1, 0, 1, nullptr));
    ASSERT_EQ(0, wav_open(path.c_str()));
    testing::internal::CaptureStderr();
    size_t at = 0;
    for (size_t n : c.batches) {
        audio_output(sound.data() + at, n);
        at += n;
    }
    const std::string while_running = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    const int closed = host_close();
    const std::string at_close = testing::internal::GetCapturedStderr();
    wav_data_limit = wav_data_max;

    std::vector<uint8_t> file = read_file(path);
    expect_header(file, static_cast<uint32_t>(4 * c.frames_kept));
    expect_samples(file, sound, c.frames_kept);
    EXPECT_EQ("", while_running);
    if (c.kept) {
        EXPECT_EQ(-1, closed);
        EXPECT_EQ("error: cannot write all of " + path +
                      ": a WAV file holds at most 4 GiB of sound; it keeps the first " + c.kept + "\n",
                  at_close);
    } else {
        EXPECT_EQ(0, closed);
        EXPECT_EQ("", at_close);
    }
}

INSTANTIATE_TEST_SUITE_P(
    host_outputs, wav_limit,
    ::testing::Values(limit_case{"overrun_in_later_batches", 40, {7, 7, 7, 7}, 10, "0:00:00.000"},
                      limit_case{"exactly_full", 40, {10}, 10, nullptr},
                      limit_case{"full_then_empty_batch", 40, {10, 0}, 10, nullptr},
                      limit_case{"full_then_more", 40, {10, 1, 5}, 10, "0:00:00.000"},
                      limit_case{"limit_not_whole_frames", 42, {11}, 10, "0:00:00.000"},
                      limit_case{"no_room_at_all", 0, {1, 1}, 0, "0:00:00.000"},
                      // Three seconds kept, in video frames' batches.
                      limit_case{"time_kept_is_told", 4 * 166665, std::vector<size_t>(178, 938), 166665,
                                 "0:00:03.000"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
