// WAV and PNG files that could not be written completely are failures: a
// screenshot's at once, the WAV file's when it closes.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/host_outputs.h"
#include "host/png_writer.h"
#include "test_support.h"
#include "tests/common/file_size_limit.h"

namespace {

// Where the writes fail: a device that is always full, or a file that the
// disk cuts short after `limit` bytes (0: no limit).
struct full_disk_case {
    const char* name;
    const char* device;
    rlim_t limit;
};

void PrintTo(const full_disk_case& c, std::ostream* out) { *out << c.name; }

std::string target_of(const full_disk_case& c, const temp_dir& dir, const char* file_name) {
    return c.device ? std::string(c.device) : dir.file(file_name);
}

class output_write_error : public ::testing::TestWithParam<full_disk_case> {};

TEST_P(output_write_error, wav_file_is_reported_when_it_closes) {
    const full_disk_case& c = GetParam();
    temp_dir dir;
    const std::string path = target_of(c, dir, "sound.wav");
    // More sound than the limit holds, in frame-sized batches.
    std::vector<stereo_frame> sound(5 * 938, stereo_frame{1000, -1000});
    int result = 0;
    std::string err;
    {
        file_size_limit disk(c.limit ? c.limit : RLIM_INFINITY);
        ASSERT_EQ(0, host_open("test", 1, 0, 1, nullptr));
        ASSERT_EQ(0, wav_open(path.c_str()));
        for (size_t at = 0; at < sound.size(); at += 938) audio_output(sound.data() + at, 938);
        testing::internal::CaptureStderr();
        result = host_close();
        err = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(-1, result);
    EXPECT_EQ("error: cannot write " + path + "\n", err);
}

TEST_P(output_write_error, screenshot_is_a_failed_one) {
    const full_disk_case& c = GetParam();
    temp_dir dir;
    const std::string path = target_of(c, dir, "shot.png");
    std::vector<uint32_t> pixels(320 * 224, 0xFF808080);
    file_size_limit disk(c.limit ? c.limit : RLIM_INFINITY);
    EXPECT_EQ(-1, write_png(path.c_str(), pixels.data(), 320, 224));
}

// The limits lie inside the sample data and inside the image data, past the
// headers, so the failure comes late in the file.
INSTANTIATE_TEST_SUITE_P(host_outputs, output_write_error,
                         ::testing::Values(full_disk_case{"full_device", "/dev/full", 0},
                                           full_disk_case{"disk_full_midway", nullptr, 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
