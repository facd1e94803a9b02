// Video controller registers at 0x3C0000: VRAM access, line counter,
// auto-animation, the video timer and the interrupt acknowledge.
#pragma once

#include <cstdint>

constexpr int64_t video_timer_off = INT64_MAX;

extern uint16_t vram[65536];
extern uint16_t vram_address;
extern uint16_t vram_modulo;
extern uint8_t anim_speed;
extern uint8_t anim_countdown;
extern uint8_t anim_disabled;
extern uint8_t anim_counter;
extern uint8_t video_timer_control;
extern uint32_t video_timer_reload;
extern int64_t video_timer_deadline;

uint16_t video_reg_read(uint32_t address);
void video_reg_write(uint32_t address, uint16_t value);
void video_reset();
int64_t video_next_event_cycle();
void video_timer_expire();
void video_vblank();
