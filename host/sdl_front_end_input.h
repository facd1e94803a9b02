// How the keyboard and the game controllers of the window become the frame's
// input bytes.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "machine/input_state.h"

// A stick counts as pushed only beyond this, in either direction.
constexpr int32_t sdl_stick_threshold = 12000;

// What one game controller reports in a frame.
struct sdl_gamepad_controls {
    int16_t left_x;
    int16_t left_y;
    bool dpad_up, dpad_down, dpad_left, dpad_right;
    bool a, b, x, y;
    bool start, back, left_shoulder;
};

// The four bytes one controller writes: player 1's or player 2's.
struct sdl_player_bytes {
    uint8_t* direction;
    uint8_t* start;
    uint8_t* coin;
    uint8_t* select;
};

// `keys` is the keyboard state, indexed by scan code. Sets player 1's
// direction and button bits and the seven 0/1 bytes that keys drive.
void sdl_keyboard_input(const uint8_t* keys, input_state* input);
// ORs one controller's state into a player's bytes.
void sdl_gamepad_input(const sdl_gamepad_controls& controls, const sdl_player_bytes& player);
// Reads one controller through SDL and ORs it into a player's bytes.
void read_gamepad(SDL_GameController* controller, const sdl_player_bytes& player);
// The slot a newly connected controller takes: 0, 1, or -1 when both are used.
int sdl_free_gamepad_slot(bool slot0_used, bool slot1_used);
