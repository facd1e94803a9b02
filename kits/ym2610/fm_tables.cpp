#include "kits/ym2610/fm_tables.h"

#include <cmath>

const fm_table_set fm_tables;

fm_table_set::fm_table_set() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; i++) {
        // One quarter wave; the others mirror it (bit 8) and negate it (bit 9).
        double s = std::sin((i + 0.5) * pi / 512.0);
        uint16_t quarter = uint16_t(std::lround(-std::log2(s) * 256.0));
        log_sine[i] = log_sine[0x1ff - i] = quarter;
        log_sine[0x200 + i] = log_sine[0x3ff - i] = uint16_t(quarter | 0x8000);
        // Stored reversed so that a bigger attenuation reads a smaller value.
        int e = int(std::lround((std::pow(2.0, (255 - i) / 256.0) - 1.0) * 1024.0));
        exponent[i] = uint16_t((e | 0x400) << 2);
    }

    // Detune by keycode for |DT| 1-3; |DT| 0 adds nothing.
    static constexpr uint8_t detune_rows[3][32] = {
        {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
        {1, 1, 1, 1, 2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,
         5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
        {2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,  6,  7,
         8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
    };
    for (int k = 0; k < 32; k++) {
        detune[0][k] = 0;
        for (int d = 1; d < 4; d++) detune[d][k] = detune_rows[d - 1][k];
    }

    // Step patterns, one nibble per position (position 0 in the low nibble).
    //                                   rate & 3:   0           1           2           3
    static constexpr uint32_t low[4] = {0x10101010, 0x10111010, 0x11101110, 0x11111110};
    static constexpr uint32_t high[4][4] = {
        {0x11111111, 0x21112111, 0x21212121, 0x22212221}, // rates 48-51
        {0x22222222, 0x42224222, 0x42424242, 0x44424442}, // rates 52-55
        {0x44444444, 0x84448444, 0x84848484, 0x88848884}, // rates 56-59
        {0x88888888, 0x88888888, 0x88888888, 0x88888888}, // rates 60-63
    };
    for (int r = 0; r < 64; r++) {
        if (r < 2)
            envelope_steps[r] = 0;
        else if (r < 6)
            envelope_steps[r] = low[0];
        else if (r < 8)
            envelope_steps[r] = low[2];
        else if (r < 48)
            envelope_steps[r] = low[r & 3];
        else
            envelope_steps[r] = high[(r >> 2) - 12][r & 3];
    }

    // Pitch depth as two right shifts of the top seven F-number bits whose
    // results are added (7 adds nothing), by PMS 0-5 and position 0-7.
    static constexpr uint8_t shifts[6][8] = {
        {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}, {0x77, 0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x72},
        {0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x17, 0x17}, {0x77, 0x77, 0x72, 0x72, 0x17, 0x17, 0x12, 0x12},
        {0x77, 0x77, 0x72, 0x17, 0x17, 0x17, 0x12, 0x07}, {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    };
    for (int p = 0; p < 8; p++)
        for (int s = 0; s < 8; s++) pm_shifts[p][s] = shifts[p < 6 ? p : 5][s];
}

int32_t fm_pm_adjust(uint32_t fnumber, uint32_t pms, uint32_t position) {
    uint32_t step = position & 7;
    if (position & 8) step ^= 7; // the second eighth mirrors the first
    uint32_t shift = fm_tables.pm_shifts[pms][step];
    uint32_t top = fnumber >> 4;
    int32_t amount = int32_t((top >> (shift & 15)) + (top >> (shift >> 4)));
    // PMS 6 and 7 double and quadruple the deepest setting.
    if (pms > 5) amount <<= pms - 5;
    amount >>= 2;
    return (position & 16) ? -amount : amount;
}
