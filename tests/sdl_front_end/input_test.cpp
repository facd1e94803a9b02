// Keyboard and controller state to the frame's input bytes, and the slot a
// new controller takes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "host/sdl_front_end_input.h"

namespace {

using key_state = std::array<uint8_t, SDL_NUM_SCANCODES>;

// Byte offsets into input_state, for naming the byte a case expects.
enum byte_index { p1, p2, start, start2, select, select2, coin, coin2, service, test };

// Copies the first ten bytes, so a whole input can be compared at once and indexed by byte_index.
// This relies on input_state beginning with those ten fields, one byte each, in the enum's order;
// a change to one order must be matched in the other.
std::array<uint8_t, 10> bytes_of(const input_state& input) {
    std::array<uint8_t, 10> bytes;
    std::memcpy(bytes.data(), &input, bytes.size());
    return bytes;
}

// Keys are held one at a time, and keys and input start at zero for each case. Comparing all ten
// bytes catches a key that also writes elsewhere: Z must give 0x10 at p1 and 0 in the other nine.
TEST(sdl_keyboard, each_key_sets_its_bit_or_byte_and_nothing_else) {
    struct key_case {
        SDL_Scancode key;
        byte_index byte;
        uint8_t value;
    };
    const key_case cases[] = {
        {SDL_SCANCODE_UP, p1, 0x01},    {SDL_SCANCODE_DOWN, p1, 0x02}, {SDL_SCANCODE_LEFT, p1, 0x04},
        {SDL_SCANCODE_RIGHT, p1, 0x08}, {SDL_SCANCODE_Z, p1, 0x10},    {SDL_SCANCODE_X, p1, 0x20},
        {SDL_SCANCODE_C, p1, 0x40},     {SDL_SCANCODE_V, p1, 0x80},    {SDL_SCANCODE_1, start, 1},
        {SDL_SCANCODE_2, start2, 1},    {SDL_SCANCODE_3, select, 1},   {SDL_SCANCODE_5, coin, 1},
        {SDL_SCANCODE_6, coin2, 1},     {SDL_SCANCODE_9, service, 1},  {SDL_SCANCODE_F2, test, 1},
    };
    for (const key_case& c : cases) {
        key_state keys{};
        keys[c.key] = 1;
        input_state input{};
        sdl_keyboard_input(keys.data(), &input);
        std::array<uint8_t, 10> expected{};
        expected[c.byte] = c.value;
        EXPECT_EQ(bytes_of(input), expected) << SDL_GetScancodeName(c.key);
    }
}

TEST(sdl_keyboard, no_key_reaches_player_two_escape_or_f11) {
    // Every scan code but the fifteen mapped ones, held at once.
    key_state keys;
    // Everything is pressed first and the mapped keys are released afterwards, so the result must
    // be all zeros. A newly bound key has to join this list as well as the cases above, or this
    // test fails.
    keys.fill(1);
    const SDL_Scancode mapped[] = {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
                                   SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_C,    SDL_SCANCODE_V,
                                   SDL_SCANCODE_1,  SDL_SCANCODE_2,    SDL_SCANCODE_3,    SDL_SCANCODE_5,
                                   SDL_SCANCODE_6,  SDL_SCANCODE_9,    SDL_SCANCODE_F2};
    for (SDL_Scancode key : mapped) keys[key] = 0;
    input_state input{};
    sdl_keyboard_input(keys.data(), &input);
    EXPECT_EQ(bytes_of(input), (std::array<uint8_t, 10>{}));
}

TEST(sdl_keyboard, direction_bits_add_up_and_the_byte_keys_follow_the_key) {
    key_state keys{};
    keys[SDL_SCANCODE_UP] = 1;
    keys[SDL_SCANCODE_LEFT] = 1;
    keys[SDL_SCANCODE_V] = 1;
    // Bytes already set by someone else: p1 bits stay, the seven key bytes take the key's state.
    input_state input{};
    // 0x20 is the bit of the X key, which is up here, so it survives only if the call ORs into p1.
    // The result is 0x20 | 0x01 | 0x04 | 0x80 = 0xA5.
    input.p1 = 0x20;
    input.p2 = 0x11;
    input.select2 = 1;
    // Set while keys 1 and 6 are up: such bytes are assigned from the key, so both must fall back
    // to 0, unlike p1.
    input.start = 1;
    input.coin2 = 1;
    sdl_keyboard_input(keys.data(), &input);
    EXPECT_EQ(input.p1, 0x20 | 0x01 | 0x04 | 0x80);
    EXPECT_EQ(input.p2, 0x11);
    EXPECT_EQ(input.select2, 1);
    EXPECT_EQ(input.start, 0);
    EXPECT_EQ(input.coin2, 0);
}

struct pad_case {
    const char* name;
    sdl_gamepad_controls controls;
    uint8_t direction, start, coin, select;
};

sdl_gamepad_controls stick(int16_t x, int16_t y) {
    sdl_gamepad_controls c{};
    c.left_x = x;
    c.left_y = y;
    return c;
}

// Takes a pointer to member, so a table row can name the one button to press; the other buttons
// stay up and the stick stays centred.
sdl_gamepad_controls with(bool sdl_gamepad_controls::*button) {
    sdl_gamepad_controls c{};
    c.*button = true;
    return c;
}

TEST(sdl_gamepad, each_control_sets_its_bit_or_byte) {
    using c = sdl_gamepad_controls;
    const pad_case cases[] = {
        {"nothing", {}, 0, 0, 0, 0},
        {"dpad up", with(&c::dpad_up), 0x01, 0, 0, 0},
        {"dpad down", with(&c::dpad_down), 0x02, 0, 0, 0},
        {"dpad left", with(&c::dpad_left), 0x04, 0, 0, 0},
        {"dpad right", with(&c::dpad_right), 0x08, 0, 0, 0},
        {"A", with(&c::a), 0x10, 0, 0, 0},
        {"B", with(&c::b), 0x20, 0, 0, 0},
        {"X", with(&c::x), 0x40, 0, 0, 0},
        {"Y", with(&c::y), 0x80, 0, 0, 0},
        {"start", with(&c::start), 0, 1, 0, 0},
        {"back", with(&c::back), 0, 0, 1, 0},
        {"left shoulder", with(&c::left_shoulder), 0, 0, 0, 1},
    };
    for (const pad_case& t : cases) {
        uint8_t direction = 0, start = 0, coin = 0, select = 0;
        // The targets go in by address in the order direction, start, coin, select, like the
        // columns of pad_case. They are zeroed for each case because the call ORs into them and
        // would otherwise carry bits over from the previous row.
        sdl_gamepad_input(t.controls, {&direction, &start, &coin, &select});
        EXPECT_EQ(direction, t.direction) << t.name;
        EXPECT_EQ(start, t.start) << t.name;
        EXPECT_EQ(coin, t.coin) << t.name;
        EXPECT_EQ(select, t.select) << t.name;
    }
}

// The limit itself still counts as rest: 12000 gives nothing, 12001 gives a direction, on both
// sides of each axis. Negative y is up. Full up-left is 0x01 | 0x04 = 0x05, and -32768 has no
// positive counterpart in int16_t, so a magnitude kept in 16 bits would go wrong there.
TEST(sdl_gamepad, the_stick_counts_only_beyond_twelve_thousand) {
    const pad_case cases[] = {
        {"centre", stick(0, 0), 0, 0, 0, 0},
        {"y -12000", stick(0, -12000), 0, 0, 0, 0},
        {"y -12001", stick(0, -12001), 0x01, 0, 0, 0},
        {"y +12000", stick(0, 12000), 0, 0, 0, 0},
        {"y +12001", stick(0, 12001), 0x02, 0, 0, 0},
        {"x -12000", stick(-12000, 0), 0, 0, 0, 0},
        {"x -12001", stick(-12001, 0), 0x04, 0, 0, 0},
        {"x +12000", stick(12000, 0), 0, 0, 0, 0},
        {"x +12001", stick(12001, 0), 0x08, 0, 0, 0},
        {"full up-left", stick(-32768, -32768), 0x05, 0, 0, 0},
        {"full down-right", stick(32767, 32767), 0x0A, 0, 0, 0},
    };
    for (const pad_case& t : cases) {
        uint8_t direction = 0, start = 0, coin = 0, select = 0;
        sdl_gamepad_input(t.controls, {&direction, &start, &coin, &select});
        EXPECT_EQ(direction, t.direction) << t.name;
    }
}

TEST(sdl_gamepad, ors_into_what_is_already_there) {
    sdl_gamepad_controls controls = stick(0, 20000);
    controls.a = true;
    // The stick and the pad both down: one bit.
    controls.dpad_down = true;
    // 0x41 is up (0x01) and the X button (0x40) from before. Down (0x02) and A (0x10) join them to
    // give 0x53; adding the doubly reported down bit instead of ORing it would give 0x55.
    uint8_t direction = 0x41, start = 1, coin = 1, select = 1;
    sdl_gamepad_input(controls, {&direction, &start, &coin, &select});
    EXPECT_EQ(direction, 0x41 | 0x02 | 0x10);
    // Released buttons do not clear what the keyboard set.
    EXPECT_EQ(start, 1);
    EXPECT_EQ(coin, 1);
    EXPECT_EQ(select, 1);
}

// The two flags say which slots are taken; the lowest free one wins, and -1 means none is left.
TEST(sdl_gamepad, a_new_controller_takes_the_first_free_slot) {
    struct slot_case {
        bool used0, used1;
        int slot;
    };
    const slot_case cases[] = {
        {false, false, 0},
        {false, true, 0}, // player 1 left, player 2 stays: the newcomer becomes player 1
        {true, false, 1},
        {true, true, -1}, // a third controller is not opened
    };
    for (const slot_case& c : cases)
        EXPECT_EQ(sdl_free_gamepad_slot(c.used0, c.used1), c.slot) << c.used0 << c.used1;
}

} // namespace
