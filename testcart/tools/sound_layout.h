// What the test cartridge plays: the sound commands, the timer tick, the
// samples and their places in the sample ROMs, and the tune. The generator
// turns this into an include for the sound program, the banked tune table
// and the ADPCM data; the end-to-end tests read it to know what to hear.
#pragma once

#include <cstdint>

namespace testcart {

// ---- Commands: the 68000 writes them to its sound port; the sound program
// answers each with its complement at once and acts on it at its next tick.
inline constexpr uint8_t cmd_tune = 0x01;   // play the tune from the start
inline constexpr uint8_t cmd_effect = 0x02; // the ADPCM-A sample as an effect
constexpr uint8_t sound_reply_to(uint8_t command) { return static_cast<uint8_t>(~command); }
inline constexpr int tune_start_frame = 40; // vertical blanks since the cartridge started
inline constexpr int input_effect = 0x10;   // button A of player 1 sends cmd_effect

// ---- Clocks. The Z80 runs at 4 MHz and the chip makes one output frame per
// 72 Z80 cycles.
inline constexpr double output_rate = 4'000'000.0 / 72;
// Timer B paces the tune: (256 - value) x 16 output frames a tick.
inline constexpr int timer_b_value = 198;
inline constexpr int tick_frames = (256 - timer_b_value) * 16; // 928, about 1/60 s

// ---- Sample ROMs: the three files form one address space (v1 at 0, v2 at
// 0x10000, v3 at 0x20000); the chip addresses samples in 256-byte blocks.
inline constexpr uint32_t sample_block_bytes = 256;
struct sample_place {
    uint32_t address; // first byte, a multiple of 256
    uint32_t bytes;   // a multiple of 256
    constexpr uint16_t start_block() const { return static_cast<uint16_t>(address / sample_block_bytes); }
    constexpr uint16_t end_block() const {
        return static_cast<uint16_t>((address + bytes) / sample_block_bytes - 1);
    }
};
inline constexpr sample_place adpcm_a_sample{0x00400, 0x400}; // in 563-v1.v1
inline constexpr sample_place adpcm_b_sample{0x10800, 0x400}; // in 563-v2.v2
// ADPCM-B steps delta-N / 65,536 nibbles a frame: one nibble every 4 frames.
inline constexpr uint16_t adpcm_b_delta_n = 0x4000;
inline constexpr int adpcm_b_level = 0xFF;
// ADPCM-A decodes one nibble every third frame.
inline constexpr int adpcm_a_frames = static_cast<int>(adpcm_a_sample.bytes * 2 * 3);
inline constexpr int adpcm_b_frames =
    static_cast<int>(adpcm_b_sample.bytes * 2 * (0x10000 / adpcm_b_delta_n));
// ADPCM-A voices, as bits of part B register 0x00.
inline constexpr uint8_t tune_adpcm_a_voice = 0x01;
inline constexpr uint8_t effect_adpcm_a_voice = 0x02;

// ---- FM. A note is an F-number and a block; operator 1 of the patch (the
// loudest, multiple 1) sounds at rate x F-number x 2^block / 2^21.
struct fm_note {
    uint16_t fnumber;
    uint8_t block;
};
constexpr fm_note note_of(double hz) {
    for (uint8_t block = 0; block < 8; ++block) {
        const double f = hz * (1 << 21) / (output_rate * (1 << block));
        if (f < 2047.5) return {static_cast<uint16_t>(f + 0.5), block};
    }
    return {2047, 7};
}
constexpr double hz_of(fm_note n) { return output_rate * n.fnumber * (1 << n.block) / (1 << 21); }
// Voice codes as register 0x28 takes them: the voice within its part in bits
// 0-1, part B in bit 2. This chip has voices 1, 2, 4 and 5.
inline constexpr uint8_t fm_voice_1 = 0x01, fm_voice_2 = 0x02, fm_voice_4 = 0x05, fm_voice_5 = 0x06;
inline constexpr uint8_t pan_left = 0x80, pan_right = 0x40, pan_both = 0xC0;

// SSG channel A: 125 kHz / period.
constexpr uint16_t ssg_period_of(double hz) { return static_cast<uint16_t>(125'000.0 / hz + 0.5); }

// ---- The tune. Its table lies in a bank of the sound program ROM that only
// the 16 KB window at 0x8000 reaches (the linear map ends below 0x10000).
inline constexpr int tune_bank = 6;
inline constexpr uint32_t tune_rom_offset = tune_bank * 0x4000;
inline constexpr uint16_t tune_window_address = 0x8000;

// Event codes of the table.
enum class tune_op : uint8_t {
    wait = 0,    // ticks: the next events play that many ticks later
    note = 1,    // voice code, block << 3 | F-number bits 8-10, F-number bits 0-7: key on
    off = 2,     // voice code: key off
    pan = 3,     // voice code, pan bits
    ssg = 4,     // period low, period high, level (0 silences channel A)
    adpcm_a = 5, // voice bits: key on
    adpcm_b = 6, // start
    end = 7,
};

struct tune_event {
    int tick; // ticks from the tune's start
    tune_op op;
    uint8_t voice = 0;  // note, off, pan: voice code; adpcm_a: voice bits
    fm_note fm{};       // note
    uint16_t value = 0; // pan: bits; ssg: period
    uint8_t level = 0;  // ssg
};

// Sections, each alone so that the tests can measure it.
inline constexpr int fm_solo_tick = 0, fm_solo_ticks = 30;
inline constexpr fm_note fm_solo_note = note_of(440.0);
inline constexpr int ssg_solo_tick = 36, ssg_solo_ticks = 12;
inline constexpr double ssg_solo_hz = 1000.0;
inline constexpr int ssg_solo_level = 12;
inline constexpr int adpcm_a_tick = 54;
inline constexpr int adpcm_b_tick = 66;
inline constexpr int pan_tick = 80, pan_ticks = 12;
inline constexpr fm_note pan_note = note_of(659.26); // E5 on voice 4, left only
inline constexpr int melody_tick = 98, melody_ticks = 48;
inline constexpr int tune_ticks = melody_tick + melody_ticks + 4;

inline constexpr tune_event tune_events[] = {
    {fm_solo_tick, tune_op::note, fm_voice_1, fm_solo_note},
    {fm_solo_tick + fm_solo_ticks, tune_op::off, fm_voice_1},
    {ssg_solo_tick, tune_op::ssg, 0, {}, ssg_period_of(ssg_solo_hz), ssg_solo_level},
    {ssg_solo_tick + ssg_solo_ticks, tune_op::ssg, 0, {}, ssg_period_of(ssg_solo_hz), 0},
    {adpcm_a_tick, tune_op::adpcm_a, tune_adpcm_a_voice},
    {adpcm_b_tick, tune_op::adpcm_b},
    {pan_tick, tune_op::pan, fm_voice_4, {}, pan_left},
    {pan_tick, tune_op::note, fm_voice_4, pan_note},
    {pan_tick + pan_ticks, tune_op::off, fm_voice_4},
    {pan_tick + pan_ticks, tune_op::pan, fm_voice_4, {}, pan_both},
    // The melody: voices 1 and 2 take turns over a held chord note on voice 5
    // and an SSG bass, so it never falls silent.
    {melody_tick, tune_op::ssg, 0, {}, ssg_period_of(130.81), 10},
    {melody_tick, tune_op::note, fm_voice_5, note_of(261.63)},
    {melody_tick, tune_op::note, fm_voice_1, note_of(659.26)},
    {melody_tick + 8, tune_op::off, fm_voice_1},
    {melody_tick + 8, tune_op::note, fm_voice_2, note_of(783.99)},
    {melody_tick + 16, tune_op::off, fm_voice_2},
    {melody_tick + 16, tune_op::note, fm_voice_1, note_of(1046.50)},
    {melody_tick + 24, tune_op::off, fm_voice_1},
    {melody_tick + 24, tune_op::ssg, 0, {}, ssg_period_of(98.0), 10},
    {melody_tick + 24, tune_op::note, fm_voice_5, note_of(246.94)},
    {melody_tick + 24, tune_op::note, fm_voice_2, note_of(783.99)},
    {melody_tick + 32, tune_op::off, fm_voice_2},
    {melody_tick + 32, tune_op::note, fm_voice_1, note_of(587.33)},
    {melody_tick + 40, tune_op::off, fm_voice_1},
    {melody_tick + 40, tune_op::note, fm_voice_2, note_of(493.88)},
    {melody_tick + melody_ticks, tune_op::off, fm_voice_2},
    {melody_tick + melody_ticks, tune_op::off, fm_voice_5},
    {melody_tick + melody_ticks, tune_op::ssg, 0, {}, ssg_period_of(98.0), 0},
    {tune_ticks, tune_op::end},
};

} // namespace testcart
