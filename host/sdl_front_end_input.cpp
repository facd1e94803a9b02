/*
 * Turns keyboard and gamepad state into the frame's input bytes. The keyboard function assigns the
 * 0/1 bytes, and read_gamepad then samples a controller and has sdl_gamepad_input OR it in, so
 * either device can hold a button down. Direction bits are only ever added, so the caller must
 * start each frame with a cleared input_state.
 */
#include "host/sdl_front_end_input.h"

namespace {

// The low four bits are directions and the high four are buttons, the same layout that
// sdl_gamepad_input builds.
struct key_bit {
    SDL_Scancode key;
    uint8_t bit;
};

// Player 1 only: no key reaches player 2.
constexpr key_bit player1_keys[] = {
    {SDL_SCANCODE_UP, 0x01}, {SDL_SCANCODE_DOWN, 0x02}, {SDL_SCANCODE_LEFT, 0x04}, {SDL_SCANCODE_RIGHT, 0x08},
    {SDL_SCANCODE_Z, 0x10},  {SDL_SCANCODE_X, 0x20},    {SDL_SCANCODE_C, 0x40},    {SDL_SCANCODE_V, 0x80},
};

uint8_t pressed(const uint8_t* keys, SDL_Scancode key) { return keys[key] ? 1 : 0; }

} // namespace

void sdl_keyboard_input(const uint8_t* keys, input_state* input) {
    // Opposite keys are not filtered: Left and Right together give 0x0C.
    for (const key_bit& k : player1_keys)
        if (keys[k.key]) input->p1 |= k.bit;
    input->start = pressed(keys, SDL_SCANCODE_1);
    input->start2 = pressed(keys, SDL_SCANCODE_2);
    input->select = pressed(keys, SDL_SCANCODE_3);
    input->coin = pressed(keys, SDL_SCANCODE_5);
    input->coin2 = pressed(keys, SDL_SCANCODE_6);
    input->service = pressed(keys, SDL_SCANCODE_9);
    input->test = pressed(keys, SDL_SCANCODE_F2);
}

// SDL's vertical axis grows downwards, so a negative left_y is up: -20000 with A held gives 0x11.
// The comparisons are strict, so exactly 12000 does not count as pushed.
void sdl_gamepad_input(const sdl_gamepad_controls& c, const sdl_player_bytes& player) {
    uint8_t direction = 0;
    if (c.dpad_up || c.left_y < -sdl_stick_threshold) direction |= 0x01;
    if (c.dpad_down || c.left_y > sdl_stick_threshold) direction |= 0x02;
    if (c.dpad_left || c.left_x < -sdl_stick_threshold) direction |= 0x04;
    if (c.dpad_right || c.left_x > sdl_stick_threshold) direction |= 0x08;
    if (c.a) direction |= 0x10;
    if (c.b) direction |= 0x20;
    if (c.x) direction |= 0x40;
    if (c.y) direction |= 0x80;
    *player.direction |= direction;
    *player.start |= c.start ? 1 : 0;
    *player.coin |= c.back ? 1 : 0;
    *player.select |= c.left_shoulder ? 1 : 0;
}

void read_gamepad(SDL_GameController* controller, const sdl_player_bytes& player) {
    auto button = [controller](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(controller, b) != 0;
    };
    sdl_gamepad_controls controls{};
    controls.left_x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    controls.left_y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    controls.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    controls.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    controls.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    controls.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    controls.a = button(SDL_CONTROLLER_BUTTON_A);
    controls.b = button(SDL_CONTROLLER_BUTTON_B);
    controls.x = button(SDL_CONTROLLER_BUTTON_X);
    controls.y = button(SDL_CONTROLLER_BUTTON_Y);
    controls.start = button(SDL_CONTROLLER_BUTTON_START);
    controls.back = button(SDL_CONTROLLER_BUTTON_BACK);
    controls.left_shoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    sdl_gamepad_input(controls, player);
}

// The lowest free slot wins, so after player 1's controller is removed the next one connected
// becomes player 1, even while player 2's stays in use.
int sdl_free_gamepad_slot(bool slot0_used, bool slot1_used) {
    if (!slot0_used) return 0;
    if (!slot1_used) return 1;
    return -1;
}
