// The runs of skelwyn that the end-to-end tests look at, each made once per
// test process, and the frames they capture.
#pragma once

#include <map>

#include "tests/testcart/png_image.h"
#include "tests/testcart/skelwyn_run.h"

namespace testcart {

// scene.input: nothing until frame 60, right for 40 frames, down for 10.
inline constexpr int boot_frame = 10;   // the system program's boot screen
inline constexpr int still_frame = 50;  // the scene before any input
inline constexpr int moving_frame = 80; // right held
inline constexpr int moved_frame = 140; // after the moves
inline constexpr int moves_right = 40, moves_down = 10;

// watchdog.input: button D in frame 120. The cartridge then kicks the watchdog
// once more at line 128 of the next frame; the reset comes 1,622,015 cycles
// (eight frames less one cycle) later, at line 128 of frame 129.
inline constexpr int halt_frame = 120;
inline constexpr int kick_frame = halt_frame + 1;
inline constexpr int frozen_frame = kick_frame + 7; // the last whole frame of the halted cartridge
inline constexpr int split_frame = kick_frame + 8;  // cartridge above line 128, reset machine below
inline constexpr int reboot_frame = kick_frame + 9; // the system program's boot screen again
inline constexpr int restarted_frame = 175;         // the cartridge again, started a second time

// sound.input: button A from frame 240. The cartridge sends the tune's
// command tune_start_frame frames after it starts and the effect's when A
// goes down; the run writes a WAV and the sound trace.
inline constexpr int sound_quiet_frame = 60;   // no command sent yet
inline constexpr int sound_tune_frame = 100;   // the tune's command answered
inline constexpr int effect_press_frame = 240; // button A goes down
inline constexpr int sound_effect_frame = 260; // the effect's command answered
inline constexpr int sound_run_frames = 300;

struct cart_run {
    run_result result;
    std::map<int, rgb_image> frames;
    std::filesystem::path dir;
};

enum class run_kind { scene, scene_interpreter_only, watchdog, sound };

// Where the sound run wrote its WAV file.
std::filesystem::path sound_wav_path(const cart_run& run);

// Runs skelwyn on first use; later calls return the same run.
const cart_run& get_run(run_kind kind);

} // namespace testcart
