// A data-driven test whose data folder is missing, or holds only the notes
// beside the data, fails and names the folder it looked in: each is run as a
// child with the test data root pointed at a scratch folder.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/host_startup/scratch_dir.h"
#include "tests/runtime/program_process.h"

namespace {

struct data_test {
    const char* set; // folder under the test data root
    const char* program;
    const char* filter; // the tests that read the folder
    const char* suffix; // of its data files
};

const data_test data_tests[] = {
    {"m68000", M68K_VECTOR_PROGRAM, "m68000_vectors.*:m68000/vector_group.*", ".bin.gz"},
    {"z80", Z80_VECTOR_PROGRAM, "z80_vectors.*", ".bin.gz"},
    {"ym2610", YM2610_RENDER_PROGRAM, "reference_renders.*:ym2610/reference_render.*", ".ym"},
};

enum class folder_state { missing, notes_only };

void PrintTo(const data_test& test, std::ostream* out) { *out << test.set; }
void PrintTo(folder_state state, std::ostream* out) {
    *out << (state == folder_state::missing ? "folder missing" : "notes only");
}

class missing_test_data : public testing::TestWithParam<std::tuple<data_test, folder_state>> {};

TEST_P(missing_test_data, fails_naming_the_folder) {
    const auto& [test, state] = GetParam();
    scratch_dir root;
    const std::string folder = root.path() + "/" + test.set;
    if (state == folder_state::notes_only) {
        root.write_text(std::string(test.set) + "/FORMAT.md", "notes\n");
        root.write_text(std::string(test.set) + "/LICENSE", "licence\n");
    }
    program_result r = run_program(test.program, {std::string("--gtest_filter=") + test.filter},
                                   {"SKELWYN_TESTDATA_DIR=" + root.path()});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("[  FAILED  ]"), std::string::npos) << r.out;
    const std::string line = std::string("no *") + test.suffix + " test data files in " + folder;
    EXPECT_NE(r.out.find(line), std::string::npos) << "no line \"" << line << "\" in:\n" << r.out;
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

std::string case_name(const testing::TestParamInfo<std::tuple<data_test, folder_state>>& info) {
    const auto& [test, state] = info.param;
    return std::string(test.set) + (state == folder_state::missing ? "_folder_missing" : "_notes_only");
}

INSTANTIATE_TEST_SUITE_P(data_sets, missing_test_data,
                         testing::Combine(testing::ValuesIn(data_tests),
                                          testing::Values(folder_state::missing, folder_state::notes_only)),
                         case_name);

} // namespace
