#include "kits/ym2610/fm_tables.h"

#include <cmath>

const fm_table_set fm_tables;

fm_table_set::fm_table_set() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; i++) {
        double s = std::sin((i + 0.5) * pi / 512.0);
        log_sine[i] = uint16_t(std::lround(-std::log2(s) * 256.0));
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

    //                                  position: 0  1  2     3     4     5     6     7
    static constexpr uint8_t depth[8][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 4, 4, 4, 4},
                                            {0, 0, 0, 4, 4, 4, 8, 8},
                                            {0, 0, 4, 4, 8, 8, 0xc, 0xc},
                                            {0, 0, 4, 8, 8, 8, 0xc, 0x10},
                                            {0, 0, 8, 0xc, 0x10, 0x10, 0x14, 0x18},
                                            {0, 0, 0x10, 0x18, 0x20, 0x20, 0x28, 0x30},
                                            {0, 0, 0x20, 0x30, 0x40, 0x40, 0x50, 0x60}};
    for (int p = 0; p < 8; p++)
        for (int s = 0; s < 8; s++) pm_depth[p][s] = depth[p][s];
}

int32_t fm_pm_adjust(uint32_t fnumber, uint32_t pms, uint32_t position) {
    uint32_t step = position & 7;
    if (position & 8) step ^= 7; // the second eighth mirrors the first
    uint32_t amount = fm_tables.pm_depth[pms][step];
    // Each F-number bit from 4 up adds the amount shifted down by its distance
    // from bit 10, truncated per bit: a shift of the top seven bits per set
    // bit of the amount.
    uint32_t top = fnumber >> 4;
    int32_t total = 0;
    for (uint32_t bit = 0; bit < 7; bit++)
        if (amount & (1u << bit)) total += int32_t(top >> (6 - bit));
    return (position & 16) ? -total : total;
}
