// Runs the real skelwyn binary on the test cartridge.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testcart {

// The fixed calendar time of every run, so that the screen is the same each time.
inline constexpr const char* fixed_rtc = "2026-12-16 11:30:05";

struct run_request {
    std::filesystem::path input_script; // empty: no --input
    int frames = 0;
    std::vector<int> screenshot_frames; // written as <out_dir>/frame_<n>.png
    bool interpreter_only = false;
    std::vector<std::string> extra_args;
    std::vector<std::string> environment; // "NAME=value" added to the run's environment
};

struct run_result {
    int exit_code = -1;
    std::string stderr_text;
};

// skelwyn --rom-path <cart roms> --headless --frames N --screenshot ... with
// VT_RTC set to fixed_rtc; standard error is kept for messages.
run_result run_skelwyn(const run_request& request, const std::filesystem::path& out_dir);

std::filesystem::path screenshot_path(const std::filesystem::path& out_dir, int frame);

// The ROM directory, the binary and the tests' source directory of this build.
std::filesystem::path cart_rom_dir();
std::filesystem::path skelwyn_binary();
std::filesystem::path test_source_dir();

} // namespace testcart
