// Where the data-driven tests find their data sets: testdata/ of the source
// tree, or the folder that the environment variable SKELWYN_TESTDATA_DIR names
// (the missing-data tests point it at empty folders).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline std::string test_data_folder(const std::string& set) {
    const char* root = std::getenv("SKELWYN_TESTDATA_DIR");
    return std::string(root && *root ? root : SKELWYN_TESTDATA_DIR) + "/" + set;
}

// Names of the files in `folder` that end with `suffix`, sorted; none when the
// folder is missing.
inline std::vector<std::string> test_data_files(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The failure line of a data set without data files.
inline std::string no_test_data(const std::string& folder, const std::string& suffix) {
    return "no *" + suffix + " test data files in " + folder + " (missing or empty folder)";
}
