// Renders 20 seconds with four FM voices (algorithm 7), three SSG tones and
// six ADPCM-A voices playing, and reports the speed as a multiple of real time.
// The sum of every output value is checked, so a change of output shows at once.
#include <chrono>
#include <cstdio>
#include <vector>

#include "kits/ym2610/ym2610.h"

namespace {

// The sum of all output values of this traffic, from the reference model of the chip.
constexpr long long reference_checksum = 6601614247;

class bench_host : public ymfm_interface {
  public:
    std::vector<uint8_t> samples;
    uint8_t external_read(access_class, uint32_t address) override {
        return address < samples.size() ? samples[address] : 0;
    }
};

void write(ym2610& chip, uint32_t part, uint8_t reg, uint8_t data) {
    chip.write(2 * part, reg);
    chip.write(2 * part + 1, data);
}

void set_up(ym2610& chip) {
    // FM voices 1, 2, 4, 5: algorithm 7, every operator a carrier with its own pitch.
    const uint8_t voices[4][2] = {{0, 1}, {0, 2}, {1, 1}, {1, 2}}; // part, voice within part
    for (int i = 0; i < 4; i++) {
        uint32_t part = voices[i][0];
        uint8_t v = voices[i][1];
        for (uint8_t slot = 0; slot < 16; slot += 4) {
            write(chip, part, 0x30 + slot + v, uint8_t(0x01 + slot / 4)); // MUL 1-4
            write(chip, part, 0x40 + slot + v, 0x08);                     // TL
            write(chip, part, 0x50 + slot + v, 0x1f);                     // AR
            write(chip, part, 0x60 + slot + v, 0x00);                     // DR
            write(chip, part, 0x70 + slot + v, 0x00);                     // SR
            write(chip, part, 0x80 + slot + v, 0x0f);                     // SL 0, RR
        }
        write(chip, part, 0xb0 + v, 0x07);
        write(chip, part, 0xb4 + v, 0xc0);
        write(chip, part, 0xa4 + v, uint8_t(0x20 + i));
        write(chip, part, 0xa0 + v, uint8_t(0x40 + 0x20 * i));
        write(chip, 0, 0x28, uint8_t(0xf0 | (part << 2) | v));
    }
    // SSG: three tones at fixed levels.
    const uint8_t tone[3] = {0xc0, 0x7f, 0x55};
    for (uint8_t c = 0; c < 3; c++) {
        write(chip, 0, uint8_t(2 * c), tone[c]);
        write(chip, 0, uint8_t(2 * c + 1), 0x01);
        write(chip, 0, uint8_t(8 + c), 0x0c);
    }
    write(chip, 0, 0x07, 0x38);
    // ADPCM-A: six voices over 256 KB each, longer than the run.
    write(chip, 1, 0x01, 0x3f);
    for (uint8_t v = 0; v < 6; v++) {
        uint32_t start = uint32_t(v) << 10, end = start + 0x3ff; // 256-byte units
        write(chip, 1, 0x08 + v, 0xdf);
        write(chip, 1, 0x10 + v, uint8_t(start));
        write(chip, 1, 0x18 + v, uint8_t(start >> 8));
        write(chip, 1, 0x20 + v, uint8_t(end));
        write(chip, 1, 0x28 + v, uint8_t(end >> 8));
    }
    write(chip, 1, 0x00, 0x3f);
}

} // namespace

int main() {
    bench_host host;
    host.samples.resize(6u << 18);
    uint32_t x = 12345;
    for (auto& b : host.samples) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    ym2610 chip(host, 0x36);
    chip.fidelity = 2;
    chip.update_prescale();
    chip.reset();
    set_up(chip);

    const uint32_t rate = 8000000 / 144;
    const uint32_t frames = 20 * rate;
    static int32_t output[3 * 1024];
    int64_t checksum = 0;
    auto begin = std::chrono::steady_clock::now();
    for (uint32_t done = 0; done < frames;) {
        uint32_t n = frames - done < 1024 ? frames - done : 1024;
        chip.generate(output, n);
        for (uint32_t i = 0; i < 3 * n; i++) checksum += output[i];
        done += n;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf(
        "ym2610_bench: %u frames (20 s of sound) in %.3f s: %.0f frames/s, %.1fx real time (checksum %lld)\n",
        frames, seconds, frames / seconds, frames / seconds / rate, (long long)checksum);
    if (checksum != reference_checksum) {
        std::fprintf(stderr, "error: ym2610_bench: checksum %lld, expected %lld\n", (long long)checksum,
                     reference_checksum);
        return 1;
    }
    return 0;
}
