/*
 * Turns the layout constants into ROM bytes along two separate paths. The tune path walks the
 * event list once and writes variable-length records, turning absolute ticks into relative waits.
 * The sample path synthesises a waveform, encodes it and copies the result into zero-filled ROM
 * images. Nothing is shared between calls, and layout mistakes end in a runtime_error rather than
 * a damaged table or image.
 */
#include "testcart/tools/sound_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "testcart/tools/adpcm_encode.h"
#include "testcart/tools/rom_files.h"
#include "testcart/tools/sound_layout.h"

namespace testcart {
namespace {

void append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A quick rise, then full level, then a fade to `floor` over the last quarter:
// the sample never falls silent before its end, so its length can be heard.
double envelope(size_t i, size_t n, double floor) {
    // The rise takes eight samples, from 1/8 at i = 0 to 1 at i = 7. With n below 4 the fade is
    // empty, so the division by n / 4 is never reached.
    const double rise = std::min(1.0, double(i + 1) / 8);
    const size_t fade_from = n - n / 4;
    if (i < fade_from) return rise;
    return 1.0 - (1.0 - floor) * double(i - fade_from) / double(n / 4);
}

void place_sample(std::array<std::vector<uint8_t>, sample_rom_count>& roms, const sample_place& place,
                  const std::vector<uint8_t>& data) {
    // The size must match exactly, because the layout derives the end block from place.bytes.
    if (data.size() != place.bytes) throw std::runtime_error("sample does not fill its place");
    const size_t rom = place.address / sample_rom_bytes, offset = place.address % sample_rom_bytes;
    // A sample may not straddle two ROMs, since the copy goes into a single vector that must
    // already have its full size.
    if (rom >= roms.size() || offset + data.size() > sample_rom_bytes)
        throw std::runtime_error("sample lies outside its ROM");
    std::copy(data.begin(), data.end(), roms[rom].begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

std::vector<uint8_t> build_tune_table() {
    std::vector<uint8_t> out;
    int tick = 0;
    for (const tune_event& e : tune_events) {
        if (e.tick < tick) throw std::runtime_error("tune events out of order");
        // A wait holds one byte, so a gap of 300 ticks becomes 255 and 45. Events on the same tick
        // get no wait.
        for (int wait = e.tick - tick; wait > 0; wait -= 255)
            append(out, {uint8_t(tune_op::wait), uint8_t(std::min(wait, 255))});
        tick = e.tick;
        const uint8_t op = static_cast<uint8_t>(e.op);
        switch (e.op) {
        case tune_op::note:
            // 440 Hz gives block 4 and F-number 1038 (0x40E), hence the bytes 0x24 and 0x0E.
            append(out, {op, e.voice, uint8_t(e.fm.block << 3 | e.fm.fnumber >> 8), uint8_t(e.fm.fnumber)});
            break;
        case tune_op::off: append(out, {op, e.voice}); break;
        case tune_op::pan: append(out, {op, e.voice, uint8_t(e.value)}); break;
        case tune_op::ssg: append(out, {op, uint8_t(e.value), uint8_t(e.value >> 8), e.level}); break;
        case tune_op::adpcm_a: append(out, {op, e.voice}); break;
        case tune_op::adpcm_b:
        case tune_op::end: append(out, {op}); break;
        case tune_op::wait: throw std::runtime_error("waits come from the ticks");
        }
    }
    if (out.empty() || out.back() != uint8_t(tune_op::end)) throw std::runtime_error("the tune has no end");
    return out;
}

std::vector<int16_t> adpcm_a_waveform() {
    const size_t n = adpcm_a_sample.bytes * 2;
    const double rate = output_rate / 3;
    std::vector<int16_t> out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double hz = 1200.0 - 800.0 * double(i) / double(n);
        // The phase is accumulated because the frequency changes with each sample, from 1200 Hz
        // down to almost 400 Hz.
        phase += 2 * std::numbers::pi * hz / rate;
        out[i] = static_cast<int16_t>(std::lround(1000.0 * envelope(i, n, 0.4) * std::sin(phase)));
    }
    return out;
}

std::vector<int16_t> adpcm_b_waveform() {
    const size_t n = adpcm_b_sample.bytes * 2;
    const double rate = output_rate * adpcm_b_delta_n / 0x10000;
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // The weights add up to 1, so the peak stays within 12000 and fits int16_t.
        const double chime = 0.7 * std::sin(2 * std::numbers::pi * 587.33 * t) +
                             0.3 * std::sin(2 * std::numbers::pi * 1479.98 * t);
        out[i] = static_cast<int16_t>(std::lround(12000.0 * envelope(i, n, 0.3) * chime));
    }
    return out;
}

std::array<std::vector<uint8_t>, sample_rom_count> build_sample_roms() {
    std::array<std::vector<uint8_t>, sample_rom_count> roms;
    for (auto& rom : roms) rom.assign(sample_rom_bytes, 0);
    place_sample(roms, adpcm_a_sample, encode_adpcm_a(adpcm_a_waveform()));
    place_sample(roms, adpcm_b_sample, encode_adpcm_b(adpcm_b_waveform()));
    return roms;
}

} // namespace testcart
