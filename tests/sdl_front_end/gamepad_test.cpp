// Game controllers through the real SDL path: virtual controllers plugged in
// and out, the slot each takes, and their buttons and stick in the input.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

// A virtual controller whose buttons and axes are numbered as SDL's
// controller buttons and axes, so SDL maps them one to one. The test keeps a
// joystick handle of its own to move them, opened or not by the front end.
struct virtual_pad {
    // Stays the same while the controller is attached, whereas a device index can shift when
    // another one leaves. unplug finds the controller by it.
    SDL_JoystickID instance = -1;
    SDL_Joystick* handle = nullptr;
    std::string name;
};

// The index from the attach is good only until the device list changes, so the name, the handle
// and the instance ID are all taken from it here. The front end learns of the controller when its
// next frame polls.
virtual_pad plug_in() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    const char* name = SDL_GameControllerNameForIndex(index);
    SDL_Joystick* handle = SDL_JoystickOpen(index);
    EXPECT_NE(handle, nullptr) << SDL_GetError();
    return {SDL_JoystickGetDeviceInstanceID(index), handle, name ? name : ""};
}

// Turns the instance ID back into the current device index, because controllers removed earlier
// may have moved it. A controller that is no longer attached fails the test.
void unplug(const virtual_pad& pad) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == pad.instance) {
            EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
            SDL_JoystickClose(pad.handle);
            return;
        }
    ADD_FAILURE() << "no such controller";
}

// Set now, seen by the front end when its next frame polls.
void set_button(const virtual_pad& pad, SDL_GameControllerButton button, bool down) {
    EXPECT_EQ(SDL_JoystickSetVirtualButton(pad.handle, button, down ? 1 : 0), 0) << SDL_GetError();
}

// The value holds until it is set again, so a test that wants the stick centred must put 0 back
// itself.
void set_axis(const virtual_pad& pad, SDL_GameControllerAxis axis, int16_t value) {
    EXPECT_EQ(SDL_JoystickSetVirtualAxis(pad.handle, axis, value), 0) << SDL_GetError();
}

// The exact text the front end must print when a controller takes a slot; players count from 1
// here.
std::string player_line(const virtual_pad& pad, int player) {
    return "gamepad: " + pad.name + " is player " + std::to_string(player);
}

// All three are attached before the first frame, so a single frame has to hand out both slots, in
// the order of plugging in, and print nothing for the third.
TEST_F(sdl_window, two_controllers_become_players_one_and_two_and_a_third_is_left_alone) {
    ASSERT_EQ(open(1, 0), 0);
    const virtual_pad first = plug_in();
    const virtual_pad second = plug_in();
    const virtual_pad third = plug_in();
    input_state input{};
    ASSERT_TRUE(frame(nullptr, &input));
    EXPECT_EQ(lines_starting(frame_messages, "gamepad: "),
              (std::vector<std::string>{player_line(first, 1), player_line(second, 2)}))
        << frame_messages;

    set_button(first, SDL_CONTROLLER_BUTTON_A, true);
    set_button(second, SDL_CONTROLLER_BUTTON_B, true);
    set_button(third, SDL_CONTROLLER_BUTTON_X, true);
    set_button(third, SDL_CONTROLLER_BUTTON_START, true);
    // Cleared so that the values checked below can come only from this frame.
    input = {};
    ASSERT_TRUE(frame(nullptr, &input));
    // A is 0x10 and B is 0x20. The third controller's X would add 0x40 to one of these bytes, so
    // the exact values also show that it is not read.
    EXPECT_EQ(input.p1, 0x10);
    EXPECT_EQ(input.p2, 0x20);
    EXPECT_EQ(input.start, 0) << "the third controller is not read";
    EXPECT_EQ(input.start2, 0);
}

// Slots do not move up: when player 1 leaves, player 2 stays player 2, and the free slot goes to
// the next controller plugged in.
TEST_F(sdl_window, after_player_one_leaves_the_next_controller_takes_its_place) {
    ASSERT_EQ(open(1, 0), 0);
    const virtual_pad first = plug_in();
    const virtual_pad second = plug_in();
    input_state input{};
    ASSERT_TRUE(frame(nullptr, &input));

    unplug(first);
    input = {};
    ASSERT_TRUE(frame(nullptr, &input));
    EXPECT_EQ(frame_messages, "") << "a removal prints nothing";

    const virtual_pad newcomer = plug_in();
    ASSERT_TRUE(frame(nullptr, &input));
    EXPECT_EQ(lines_starting(frame_messages, "gamepad: "),
              std::vector<std::string>{player_line(newcomer, 1)});

    // Player 2 kept its slot: its buttons still reach player 2's bytes.
    set_button(second, SDL_CONTROLLER_BUTTON_Y, true);
    set_button(newcomer, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    input = {};
    ASSERT_TRUE(frame(nullptr, &input));
    // Right on the newcomer is 0x08 and Y on the second controller is 0x80, so exchanged slots
    // would show as exchanged values.
    EXPECT_EQ(input.p1, 0x08);
    EXPECT_EQ(input.p2, 0x80);

    // With both slots taken again, a further controller waits unopened.
    const virtual_pad fourth = plug_in();
    ASSERT_TRUE(frame(nullptr, &input));
    EXPECT_TRUE(lines_starting(frame_messages, "gamepad: ").empty()) << frame_messages;
    unplug(fourth);
    unplug(second);
    unplug(newcomer);
    // Right and Y were still held down when their controllers were unplugged, so the zeros below
    // show that a removed controller leaves no button stuck.
    input = {};
    ASSERT_TRUE(frame(nullptr, &input));
    EXPECT_EQ(input.p1, 0);
    EXPECT_EQ(input.p2, 0);
}

TEST_F(sdl_window, each_controller_fills_its_players_bytes) {
    ASSERT_EQ(open(1, 0), 0);
    // Elements of a braced list are evaluated left to right, so pads[0] is plugged in first and
    // becomes player 1.
    const virtual_pad pads[2] = {plug_in(), plug_in()};
    input_state input{};
    // This frame gives both controllers their slots before any button is tested.
    ASSERT_TRUE(frame(nullptr, &input));
    struct control_case {
        SDL_GameControllerButton button;
        uint8_t direction;
        bool start, coin, select;
    };
    // The low four bits of a player's byte are the directions and the high four are the buttons A,
    // B, X and Y. Start, coin and select have fields of their own, which must read exactly 0 or 1.
    const control_case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x01, false, false, false},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x02, false, false, false},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x04, false, false, false},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x08, false, false, false},
        {SDL_CONTROLLER_BUTTON_A, 0x10, false, false, false},
        {SDL_CONTROLLER_BUTTON_B, 0x20, false, false, false},
        {SDL_CONTROLLER_BUTTON_X, 0x40, false, false, false},
        {SDL_CONTROLLER_BUTTON_Y, 0x80, false, false, false},
        {SDL_CONTROLLER_BUTTON_START, 0, true, false, false},
        {SDL_CONTROLLER_BUTTON_BACK, 0, false, true, false},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, false, false, true},
        // Buttons the game has no use for.
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, false, false, false},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0, false, false, false},
    };
    for (int player = 0; player < 2; ++player) {
        for (const control_case& c : cases) {
            set_button(pads[player], c.button, true);
            input = {};
            ASSERT_TRUE(frame(nullptr, &input));
            // Released before the checks, but the front end sees it only at the next poll,
            // together with the next case's press. Each frame therefore has one button down.
            set_button(pads[player], c.button, false);
            const uint8_t direction = player == 0 ? input.p1 : input.p2;
            const uint8_t start = player == 0 ? input.start : input.start2;
            const uint8_t coin = player == 0 ? input.coin : input.coin2;
            const uint8_t select = player == 0 ? input.select : input.select2;
            const uint8_t other_direction = player == 0 ? input.p2 : input.p1;
            const std::string what = SDL_GameControllerGetStringForButton(c.button);
            EXPECT_EQ(direction, c.direction) << what << ", player " << player + 1;
            EXPECT_EQ(start, c.start) << what << ", player " << player + 1;
            EXPECT_EQ(coin, c.coin) << what << ", player " << player + 1;
            EXPECT_EQ(select, c.select) << what << ", player " << player + 1;
            // Catches a press that reaches both players, which the checks on the player's own
            // fields would miss.
            EXPECT_EQ(other_direction, 0) << what << ", player " << player + 1;
        }
    }
}

// The limit itself still counts as centred, in both directions of both axes.
TEST_F(sdl_window, the_stick_moves_only_beyond_twelve_thousand) {
    ASSERT_EQ(open(1, 0), 0);
    const virtual_pad pad = plug_in();
    input_state input{};
    ASSERT_TRUE(frame(nullptr, &input));
    struct stick_case {
        SDL_GameControllerAxis axis;
        int16_t value;
        uint8_t direction;
    };
    // Each direction is tried on both sides of the limit: at 12000 nothing moves, at 12001 the
    // direction bit is set. Negative values are up and left. The right stick gives nothing even at
    // full deflection.
    const stick_case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, -12000, 0},  {SDL_CONTROLLER_AXIS_LEFTY, -12001, 0x01},
        {SDL_CONTROLLER_AXIS_LEFTY, 12000, 0},   {SDL_CONTROLLER_AXIS_LEFTY, 12001, 0x02},
        {SDL_CONTROLLER_AXIS_LEFTX, -12000, 0},  {SDL_CONTROLLER_AXIS_LEFTX, -12001, 0x04},
        {SDL_CONTROLLER_AXIS_LEFTX, 12000, 0},   {SDL_CONTROLLER_AXIS_LEFTX, 12001, 0x08},
        {SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0}, {SDL_CONTROLLER_AXIS_RIGHTY, 32767, 0},
    };
    for (const stick_case& c : cases) {
        set_axis(pad, c.axis, c.value);
        input = {};
        ASSERT_TRUE(frame(nullptr, &input));
        // Without this the stick would stay deflected into the next case: LEFTY left at 12001
        // would still give 0x02 when LEFTX at -12000 must give 0.
        set_axis(pad, c.axis, 0);
        EXPECT_EQ(input.p1, c.direction) << SDL_GameControllerGetStringForAxis(c.axis) << " " << c.value;
    }
}

} // namespace
