// Every reference render in the testdata directory, found when the test
// starts: FM and ADPCM columns and every status read exact frame by frame,
// the SSG column within 2% RMS of the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/common/test_data.h"
#include "tests/kits_ym2610/render_fixture.h"

namespace {

class reference_render : public testing::TestWithParam<std::string> {
  protected:
    static std::vector<uint8_t>& rom() {
        static std::vector<uint8_t> image = read_gzip(render_data_path("adpcm.rom.gz"));
        return image;
    }
};

std::string describe(int64_t first, int64_t count) {
    if (first < 0) return "exact";
    return "from frame " + std::to_string(first) + " (" + std::to_string(count) + " frames)";
}

TEST(reference_renders, are_found_in_the_testdata_directory) {
    // Twenty focused scenarios and six of random traffic at least; more may be added.
    std::vector<std::string> names = scenario_names();
    ASSERT_FALSE(names.empty()) << no_test_data(render_data_folder(), scenario_suffix);
    EXPECT_GE(names.size(), 26u) << "in " << render_data_folder();
    EXPECT_TRUE(std::find(names.begin(), names.end(), "mixed_song") != names.end());
}

TEST_P(reference_render, matches) {
    const std::string& name = GetParam();
    scenario s;
    ASSERT_TRUE(load_scenario(name, s)) << "cannot load " << render_data_path(name + scenario_suffix);
    ASSERT_EQ(rom().size(), 512u * 1024u) << render_data_path("adpcm.rom.gz");
    render_result r = run_scenario(s, rom());

    double relative = r.ssg_reference_rms > 0 ? r.ssg_rms_error / r.ssg_reference_rms : r.ssg_rms_error;
    std::printf("%-18s left %s, right %s, reads %s, SSG %s (RMS error %.3f%%)\n", name.c_str(),
                describe(r.first_difference[0], r.differing_frames[0]).c_str(),
                describe(r.first_difference[1], r.differing_frames[1]).c_str(),
                r.first_read_difference < 0
                    ? "exact"
                    : ("differ from frame " + std::to_string(r.first_read_difference)).c_str(),
                describe(r.first_difference[2], r.differing_frames[2]).c_str(), 100 * relative);

    EXPECT_EQ(r.first_difference[0], -1);
    EXPECT_EQ(r.first_difference[1], -1);
    EXPECT_EQ(r.first_read_difference, -1);
    if (r.ssg_reference_rms > 0)
        EXPECT_LT(relative, 0.02);
    else
        EXPECT_EQ(r.ssg_rms_error, 0.0);
}

INSTANTIATE_TEST_SUITE_P(ym2610, reference_render, testing::ValuesIn(scenario_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
