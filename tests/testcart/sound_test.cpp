// The test cartridge's sound end to end: the commands in the sound trace, the
// replies on the fix layer, and what the WAV file holds where the tune and
// the effect play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "testcart/tools/sound_layout.h"
#include "tests/testcart/audio_trace_lines.h"
#include "tests/testcart/cart_runs.h"
#include "tests/testcart/screen.h"
#include "tests/testcart/wav_analysis.h"

namespace {

using namespace testcart;

const cart_run& sound_run() { return get_run(run_kind::sound); }
bool sound_ran() { return sound_run().frames.size() == 3; }

const stereo_wav& run_wav() {
    static const stereo_wav wav = read_wav(sound_wav_path(sound_run()));
    return wav;
}

std::string hex2(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::vector<traced_command> traced_commands(const std::string& text) {
    std::vector<traced_command> commands;
    std::istringstream in(text);
    for (std::string s; std::getline(in, s);)
        if (auto command = parse_command_line(s)) commands.push_back(*command);
    return commands;
}

// The video frame in which the system program handed the sound CPU to the cartridge.
int64_t cart_select_frame(const std::string& text) {
    std::istringstream in(text);
    for (std::string s; std::getline(in, s);)
        if (auto select = parse_select_line(s); select && select->cart) return select->frame;
    return -1;
}

// The WAV frame at which a video frame starts: one sound frame per 72 Z80
// cycles, 938 2/3 per video frame, whatever resets and switches happened.
size_t wav_frame_at(int64_t video_frame) { return size_t(video_frame * 67584 / 72); }

// The tune's first sound is its first note, keyed on at tick 0; the other
// events fall on whole ticks after it, give or take the few frames that the
// sound program's own work at each tick takes.
size_t tune_start() {
    const auto sounding = sounding_stretch(run_wav(), 0, run_wav().frames());
    return sounding ? sounding->first : 0;
}
size_t at_tick(int tick) { return tune_start() + size_t(tick) * tick_frames; }
constexpr size_t tick_slack = 64;

std::span<const int16_t> span_of(const std::vector<int16_t>& side, size_t from, size_t to) {
    return std::span(side).subspan(from, to - from);
}

TEST(CartSound, TraceShowsTheTuneCommandAndTheEffectCommandAtTheirFrames) {
    ASSERT_TRUE(sound_ran());
    const std::string& err = sound_run().result.stderr_text;
    const int64_t select = cart_select_frame(err);
    ASSERT_GT(select, 0) << err;
    // The cartridge counts vertical blanks from the frame it started in.
    EXPECT_EQ(traced_commands(err), (std::vector<traced_command>{{cmd_tune, select + tune_start_frame, 0},
                                                                 {cmd_effect, effect_press_frame, 0}}));
}

TEST(CartSound, FixLayerShowsTheLastCommandAndItsReply) {
    ASSERT_TRUE(sound_ran());
    const auto& frames = sound_run().frames;
    EXPECT_EQ(read_value(frames.at(sound_quiet_frame), field_sound_cmd, 2), "00");
    EXPECT_EQ(read_value(frames.at(sound_quiet_frame), field_sound_reply, 2), "00");
    EXPECT_EQ(read_value(frames.at(sound_tune_frame), field_sound_cmd, 2), hex2(cmd_tune));
    EXPECT_EQ(read_value(frames.at(sound_tune_frame), field_sound_reply, 2), hex2(sound_reply_to(cmd_tune)));
    EXPECT_EQ(read_value(frames.at(sound_effect_frame), field_sound_cmd, 2), hex2(cmd_effect));
    EXPECT_EQ(read_value(frames.at(sound_effect_frame), field_sound_reply, 2),
              hex2(sound_reply_to(cmd_effect)));
}

TEST(CartSound, SilentUntilTheTuneStartsAtTheTickAfterItsCommand) {
    ASSERT_TRUE(sound_ran());
    const stereo_wav& wav = run_wav();
    ASSERT_EQ(wav.rate, 55555u);
    ASSERT_EQ(wav.declared_bytes, wav.frames() * 4);
    const int64_t command_frame = cart_select_frame(sound_run().result.stderr_text) + tune_start_frame;
    ASSERT_GT(wav.frames(), wav_frame_at(sound_run_frames - 1));
    // Both programs set the chip up, but nothing sounds before the command.
    const auto sounding = sounding_stretch(wav, 0, wav.frames());
    ASSERT_TRUE(sounding);
    EXPECT_GE(sounding->first, wav_frame_at(command_frame));
    // The sound program takes the command at the end of its frame and starts
    // the tune at the next tick.
    EXPECT_LT(sounding->first, wav_frame_at(command_frame + 1) + tick_frames + tick_slack);
}

TEST(CartSound, FmNoteSoundsAtItsFrequencyOnBothSides) {
    ASSERT_TRUE(sound_ran());
    const stereo_wav& wav = run_wav();
    const size_t from = at_tick(fm_solo_tick + 2), to = at_tick(fm_solo_tick + fm_solo_ticks - 2);
    ASSERT_LT(to, wav.frames());
    EXPECT_EQ(longest_silence(wav, from, to), 0u);
    const double expected = hz_of(fm_solo_note);
    EXPECT_NEAR(rising_crossing_hz(span_of(wav.left, from, to), wav.rate), expected, expected * 0.002);
    EXPECT_TRUE(std::equal(wav.left.begin() + long(from), wav.left.begin() + long(to),
                           wav.right.begin() + long(from)))
        << "the note is panned to both sides";
}

TEST(CartSound, SsgToneSoundsAtItsFrequency) {
    ASSERT_TRUE(sound_ran());
    const stereo_wav& wav = run_wav();
    const size_t from = at_tick(ssg_solo_tick + 1), to = at_tick(ssg_solo_tick + ssg_solo_ticks - 1);
    ASSERT_LT(to, wav.frames());
    const double expected = 125'000.0 / ssg_period_of(ssg_solo_hz);
    EXPECT_NEAR(rising_crossing_hz(span_of(wav.left, from, to), wav.rate), expected, expected * 0.002);
    // Between the FM note's release and the tone, the chip is silent.
    EXPECT_FALSE(sounding_stretch(wav, at_tick(fm_solo_tick + fm_solo_ticks + 1),
                                  at_tick(ssg_solo_tick) - tick_slack));
}

TEST(CartSound, AdpcmSamplesSoundForTheirLength) {
    ASSERT_TRUE(sound_ran());
    const stereo_wav& wav = run_wav();
    // Each sample plays alone until the next section: one nibble every third
    // frame for ADPCM-A, every fourth for ADPCM-B at its delta-N.
    const auto a =
        sounding_stretch(wav, at_tick(adpcm_a_tick) - tick_slack, at_tick(adpcm_b_tick) - tick_slack);
    ASSERT_TRUE(a);
    EXPECT_NEAR(double(a->first), double(at_tick(adpcm_a_tick)), double(tick_slack));
    EXPECT_NEAR(double(a->length()), double(adpcm_a_frames), 24.0);
    const auto b = sounding_stretch(wav, at_tick(adpcm_b_tick) - tick_slack, at_tick(pan_tick) - tick_slack);
    ASSERT_TRUE(b);
    EXPECT_NEAR(double(b->first), double(at_tick(adpcm_b_tick)), double(tick_slack));
    EXPECT_NEAR(double(b->length()), double(adpcm_b_frames), 32.0);
}

TEST(CartSound, PannedNoteSoundsOnTheLeftOnly) {
    ASSERT_TRUE(sound_ran());
    const stereo_wav& wav = run_wav();
    const size_t from = at_tick(pan_tick + 1), to = at_tick(pan_tick + pan_ticks - 1);
    ASSERT_LT(to, wav.frames());
    EXPECT_TRUE(std::all_of(wav.right.begin() + long(from), wav.right.begin() + long(to),
                            [](int16_t s) { return s == 0; }));
    const double expected = hz_of(pan_note);
    EXPECT_NEAR(rising_crossing_hz(span_of(wav.left, from, to), wav.rate), expected, expected * 0.002);
}

TEST(CartSound, MelodyNeverFallsSilentAndTheTuneEndsInSilence) {
    ASSERT_TRUE(sound_ran());
    const stereo_wav& wav = run_wav();
    const size_t end = at_tick(melody_tick + melody_ticks);
    ASSERT_LT(end, wav.frames());
    EXPECT_LE(longest_silence(wav, at_tick(melody_tick) + tick_slack, end - tick_slack), 4u);
    // Every voice is released by the next tick; then nothing until button A.
    EXPECT_FALSE(sounding_stretch(wav, end + tick_frames, wav_frame_at(effect_press_frame)));
}

TEST(CartSound, ButtonAPlaysTheEffectSampleOnce) {
    ASSERT_TRUE(sound_ran());
    const stereo_wav& wav = run_wav();
    const auto effect = sounding_stretch(wav, wav_frame_at(effect_press_frame), wav.frames());
    ASSERT_TRUE(effect);
    EXPECT_LT(effect->first, wav_frame_at(effect_press_frame + 1) + tick_frames + tick_slack);
    EXPECT_NEAR(double(effect->length()), double(adpcm_a_frames), 24.0);
}

TEST(CartSound, WavHoldsOneFramePer72Z80CyclesWhateverTheResets) {
    // The sound run switches the sound program once; the watchdog run also
    // resets the machine at frame 129, which switches it twice more.
    ASSERT_TRUE(sound_ran());
    EXPECT_EQ(run_wav().frames(), wav_frame_at(sound_run_frames));
    const auto out_dir =
        std::filesystem::temp_directory_path() / ("skelwyn_wav_length_" + std::to_string(::getpid()));
    run_request request;
    request.input_script = test_source_dir() / "watchdog.input";
    request.frames = 600;
    request.extra_args = {"--wav", (out_dir / "run.wav").string()};
    const run_result result = run_skelwyn(request, out_dir);
    ASSERT_EQ(result.exit_code, 0) << result.stderr_text;
    const stereo_wav wav = read_wav(out_dir / "run.wav");
    EXPECT_EQ(wav.frames(), 563200u);
    EXPECT_EQ(wav.declared_bytes, wav.frames() * 4);
    std::filesystem::remove_all(out_dir);
}

} // namespace
