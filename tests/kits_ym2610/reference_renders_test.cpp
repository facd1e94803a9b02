// The twenty reference renders: FM and ADPCM columns and every status read
// exact frame by frame, the SSG column within 2% RMS of the reference.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/kits_ym2610/render_fixture.h"

namespace {

const char* const scenarios[] = {
    "adpcma_voices",  "adpcmb_rates",  "fm_alg0",      "fm_alg1",       "fm_alg2",
    "fm_alg3",        "fm_alg4",       "fm_alg5",      "fm_alg6",       "fm_alg7",
    "fm_ch3_special", "fm_detune_mul", "fm_envelopes", "fm_feedback",   "fm_lfo",
    "fm_pan_slots",   "fm_ssgeg",      "mixed_song",   "ssg_envelopes", "ssg_tones_noise",
};

class reference_render : public testing::TestWithParam<const char*> {
  protected:
    static std::vector<uint8_t>& rom() {
        static std::vector<uint8_t> image = read_gzip(shared_path("adpcm.rom.gz"));
        return image;
    }
};

TEST_P(reference_render, matches) {
    scenario s;
    ASSERT_TRUE(load_scenario(GetParam(), s)) << "cannot load " << GetParam();
    ASSERT_EQ(rom().size(), 512u * 1024u);
    render_result r = run_scenario(s, rom());

    double relative = r.ssg_reference_rms > 0 ? r.ssg_rms_error / r.ssg_reference_rms : r.ssg_rms_error;
    std::printf("%-16s FM+ADPCM %s", GetParam(),
                r.first_fm_difference < 0
                    ? "exact"
                    : ("differs at frame " + std::to_string(r.first_fm_difference)).c_str());
    std::printf(", reads %s", r.first_read_difference < 0
                                  ? "exact"
                                  : ("differ at frame " + std::to_string(r.first_read_difference)).c_str());
    if (r.first_ssg_difference < 0)
        std::printf(", SSG exact (RMS error %.3f%%)\n", 100 * relative);
    else
        std::printf(", SSG first differs at frame %lld (RMS error %.3f%%)\n",
                    (long long)r.first_ssg_difference, 100 * relative);

    EXPECT_EQ(r.first_fm_difference, -1);
    EXPECT_EQ(r.first_read_difference, -1);
    if (r.ssg_reference_rms > 0)
        EXPECT_LT(relative, 0.02);
    else
        EXPECT_EQ(r.ssg_rms_error, 0.0);
}

INSTANTIATE_TEST_SUITE_P(ym2610, reference_render, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
