// A test that runs the program headless on the minimal ROM set, written into a
// directory of its own that the test's files share.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/runtime/minimal_rom_set.h"

class rom_dir_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Unique and one level deep: a parameterised test's name holds a "/".
        std::string pattern = std::filesystem::temp_directory_path() / "skelwyn-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        write_minimal_rom_set(dir.string(), idle_system_program());
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    // The ROM directory and --headless, then `extra`.
    std::vector<std::string> base(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"--rom-path", dir.string(), "--headless"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::filesystem::path dir;
};
