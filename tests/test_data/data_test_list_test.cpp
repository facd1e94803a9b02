// The CTest list of a data-driven executable follows its data folder at every
// ctest run, with no rebuild: a data file added after the build is listed and
// run, and with the folder taken away the set fails instead of passing the
// cases that an older list still named. ctest runs in the executable's build
// folder with the test data root pointed at a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/test_data.h"
#include "tests/host_startup/scratch_dir.h"
#include "tests/runtime/program_process.h"

namespace {

struct listed_set {
    const char* set;                                         // folder under the test data root
    const char* test_dir;                                    // build folder of the executable that reads it
    std::vector<std::pair<std::string, std::string>> copies; // data file -> name in the scratch folder
    const char* added;                                       // ctest -R of the case made from the added file
    const char* all;                                         // ctest -R of every test that reads the folder
};

const listed_set listed_sets[] = {
    {"m68000",
     M68K_TEST_DIR,
     {{"NOP.bin.gz", "added_after_build.bin.gz"}},
     "matches_the_chip/added_after_build ",
     "m68000"},
    {"ym2610",
     YM2610_TEST_DIR,
     {{"read_chip_id.ym", "added_after_build.ym"},
      {"read_chip_id.pcm.gz", "added_after_build.pcm.gz"},
      {"adpcm.rom.gz", "adpcm.rom.gz"}},
     "reference_render.matches/added_after_build ",
     "reference_render"},
};

void PrintTo(const listed_set& s, std::ostream* out) { *out << s.set; }

program_result run_ctest(const listed_set& s, const std::string& regex, const std::string& root) {
    return run_program(CTEST_COMMAND, {"--test-dir", s.test_dir, "-R", regex, "--output-on-failure"},
                       {"SKELWYN_TESTDATA_DIR=" + root});
}

class data_test_list : public testing::TestWithParam<listed_set> {};

// Both cases of a set in one test: each ctest run rewrites the set's list.
TEST_P(data_test_list, follows_the_data_folder_without_a_rebuild) {
    const listed_set& s = GetParam();

    scratch_dir added;
    for (const auto& [from, to] : s.copies) {
        std::error_code error;
        std::filesystem::create_directories(added.file(s.set), error);
        ASSERT_TRUE(std::filesystem::copy_file(test_data_folder(s.set) + "/" + from,
                                               added.file(std::string(s.set) + "/" + to), error))
            << from << ": " << error.message();
    }
    program_result r = run_ctest(s, s.added, added.path());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("100% tests passed, 0 tests failed out of 1\n"), std::string::npos)
        << r.out << r.err;

    scratch_dir gone;
    r = run_ctest(s, s.all, gone.path());
    EXPECT_NE(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" tests failed out of "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("Passed"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(data_sets, data_test_list, testing::ValuesIn(listed_sets),
                         [](const testing::TestParamInfo<listed_set>& info) {
                             return std::string(info.param.set);
                         });

} // namespace
