// A test that runs the program headless on the minimal ROM set, written into a
// directory of its own that the test's files share.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/runtime/minimal_rom_set.h"

class rom_dir_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("skelwyn-runtime-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write_minimal_rom_set(dir.string(), idle_system_program());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The ROM directory and --headless, then `extra`.
    std::vector<std::string> base(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"--rom-path", dir.string(), "--headless"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::filesystem::path dir;
};
