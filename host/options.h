// Command-line options and the usage text.
#pragma once

#include <cstdint>

struct screenshot_request {
    int32_t frame;
    const char* path;
};

constexpr int max_screenshots = 64;

struct options {
    const char* rom_path;
    const char* bios_path;
    const char* record_path;
    const char* input_path;
    const char* dump_misses_path;
    const char* bios_file;
    const char* wav_path;
    int32_t headless;
    int32_t interpreter_only;
    int32_t verify;
    int32_t scale;
    int32_t mute;
    int32_t fullscreen;
    int32_t frames;
    screenshot_request screenshots[max_screenshots];
    int32_t screenshot_count;
};

// 0 on success; -1 after printing the usage text. "--help" / "-h" print the
// usage text and end the process with status 0.
int parse_options(int argc, char** argv, options* out);
void print_usage(const char* program_name);
