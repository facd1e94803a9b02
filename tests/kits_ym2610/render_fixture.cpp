/*
 * Loads a scenario, a text script of port accesses with a gzipped reference render, and replays it
 * on a fresh chip to measure where the two part. load_scenario must succeed before run_scenario,
 * which indexes the reference without checking its size. Differences are tallied in the result,
 * not judged, so tolerances belong to the caller.
 */
#include "tests/kits_ym2610/render_fixture.h"

#include "tests/common/gzip_file.h"
#include "tests/common/test_data.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

std::string render_data_folder() { return test_data_folder("ym2610"); }

std::string render_data_path(const std::string& file) { return render_data_folder() + "/" + file; }

std::vector<std::string> scenario_names() {
    std::vector<std::string> names = test_data_files(render_data_folder(), scenario_suffix);
    for (std::string& name : names) name.resize(name.size() - scenario_suffix.size());
    return names;
}

std::vector<uint8_t> read_gzip(const std::string& path) {
    std::vector<uint8_t> data;
    std::string error;
    // A failed read comes back as an empty vector and the error text is dropped, so callers must
    // check the size.
    if (!read_gzip_file(path, data, error)) data.clear();
    return data;
}

// Lines are appended to out, so pass a fresh scenario.
bool load_scenario(const std::string& name, scenario& out) {
    std::ifstream in(render_data_path(name + ".ym"));
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first, kind;
        words >> first;
        if (first == "end") {
            words >> out.frames;
            continue;
        }
        unsigned port = 0, value = 0;
        // The port is parsed as decimal and the value as hex: "120 r 2 80" expects 0x80 from port
        // 2 at frame 120. Any kind but "r" becomes a write.
        words >> kind >> port >> std::hex >> value;
        out.lines.push_back({uint32_t(std::stoul(first)), kind == "r", uint8_t(port), uint8_t(value)});
    }
    std::vector<uint8_t> pcm = read_gzip(render_data_path(name + ".pcm.gz"));
    // Samples are 32-bit little-endian, joined unsigned so the top byte can carry the sign.
    out.reference.resize(pcm.size() / 4);
    for (size_t i = 0; i < out.reference.size(); i++)
        out.reference[i] = int32_t(uint32_t(pcm[4 * i]) | uint32_t(pcm[4 * i + 1]) << 8 |
                                   uint32_t(pcm[4 * i + 2]) << 16 | uint32_t(pcm[4 * i + 3]) << 24);
    // An unreadable reference is empty and fails here, as does a missing frame count.
    return out.frames > 0 && out.reference.size() == size_t(out.frames) * 3;
}

render_result run_scenario(const scenario& s, const std::vector<uint8_t>& rom) {
    rom_host host;
    host.rom = rom;
    ym2610 chip(host, 0x36);
    chip.fidelity = 2;
    chip.update_prescale();
    chip.reset();

    render_result r;
    double error_sum = 0, reference_sum = 0;
    size_t next = 0;
    for (uint32_t frame = 0; frame < s.frames; frame++) {
        // Accesses take effect before their frame is generated. Lines must be in frame order,
        // since one stamped too early would never match and would hold back all that follow.
        for (; next < s.lines.size() && s.lines[next].frame == frame; next++) {
            const script_line& l = s.lines[next];
            if (!l.is_read) {
                chip.write(l.port, l.value);
            } else if (chip.read(l.port) != l.value && r.first_read_difference < 0) {
                r.first_read_difference = frame;
            }
        }
        int32_t out[3];
        chip.generate(out, 1);
        const int32_t* ref = &s.reference[size_t(frame) * 3];
        for (int column = 0; column < 3; column++) {
            if (out[column] == ref[column]) continue;
            if (r.first_difference[column] < 0) r.first_difference[column] = frame;
            r.differing_frames[column]++;
        }
        // Taken in double so that squaring a large sample cannot overflow.
        double d = double(out[2]) - ref[2];
        error_sum += d * d;
        reference_sum += double(ref[2]) * ref[2];
    }
    r.ssg_rms_error = std::sqrt(error_sum / s.frames);
    r.ssg_reference_rms = std::sqrt(reference_sum / s.frames);
    return r;
}
