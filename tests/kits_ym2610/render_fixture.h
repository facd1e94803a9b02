// Runs the reference register scripts through the chip and compares with
// the recorded output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kits/ym2610/ym2610.h"

// Sample memory host: ADPCM reads come from a flat image, zero past its end.
class rom_host : public ymfm_interface {
  public:
    std::vector<uint8_t> rom;
    uint8_t external_read(access_class type, uint32_t address) override {
        if (type != access_class::adpcm_a && type != access_class::adpcm_b) return 0;
        return address < rom.size() ? rom[address] : 0;
    }
};

struct script_line {
    uint32_t frame;
    bool is_read;
    uint8_t port;
    uint8_t value;
};

struct scenario {
    std::vector<script_line> lines;
    uint32_t frames = 0;
    std::vector<int32_t> reference; // three values per frame
};

std::vector<uint8_t> read_gzip(const std::string& path);
bool load_scenario(const std::string& name, scenario& out);

struct render_result {
    // Per output column (FM and ADPCM left, right, the SSG): the first frame
    // that differs, or -1, and how many frames differ.
    int64_t first_difference[3] = {-1, -1, -1};
    int64_t differing_frames[3] = {};
    int64_t first_read_difference = -1; // frame of the first read that differs, or -1
    double ssg_rms_error = 0;           // RMS of the SSG difference
    double ssg_reference_rms = 0;       // RMS of the reference SSG column
};

render_result run_scenario(const scenario& s, const std::vector<uint8_t>& rom);
// The folder of the reference renders, and the path of one of its files.
std::string render_data_folder();
std::string render_data_path(const std::string& file);
inline const std::string scenario_suffix = ".ym";
// Every NAME of a NAME.ym in that folder, sorted.
std::vector<std::string> scenario_names();
