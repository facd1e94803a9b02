// The sound chip as the Z80 sees it on ports 4 to 7: a shadow of every write,
// the status port answered from the sound side's own timers A and B, and the
// writes passed on to the chip at the sample where they happen.
#pragma once

#include <cstdint>
#include <limits>

// Layout of ym_shadow.
constexpr int ym_shadow_size = 520;
constexpr int ym_shadow_address_a = 0; // part A address latch (port 4)
constexpr int ym_shadow_address_b = 1; // part B address latch (port 6)
constexpr int ym_shadow_part_a = 2;    // part A register r at 2 + r
constexpr int ym_shadow_part_b = 258;  // part B register r at 258 + r
constexpr int ym_shadow_control = 514; // part A register 0x27 as last written
constexpr int ym_shadow_status = 515;  // bit 0 timer A flag, bit 1 timer B flag

// Deadline of a stopped timer.
constexpr int64_t ym_timer_stopped = std::numeric_limits<int64_t>::max();

extern uint8_t ym_shadow[ym_shadow_size];
extern int64_t timer_a_deadline; // in z80_time
extern int64_t timer_b_deadline;
extern int64_t ym_data_writes; // data writes to part A
extern int64_t ym_key_writes;  // data writes to part A register 0x28

// Periods in Z80 cycles from the shadowed registers 0x24-0x26.
int64_t ym_timer_a_period();
int64_t ym_timer_b_period();

// The earliest z80_time at which either timer overflows; until then
// update_ym_timers changes nothing.
inline int64_t ym_timer_next_overflow() {
    return timer_a_deadline < timer_b_deadline ? timer_a_deadline : timer_b_deadline;
}

// Clears the shadow and stops both timers.
void chip_timers_reset();
// Brings both timers up to z80_time, setting the flags their enable bits allow.
void update_ym_timers();

// Ports 4 to 7 of the Z80 (the port's low four bits).
uint8_t ym_port_read(uint8_t port);
void ym_port_write(uint8_t port, uint8_t value);
