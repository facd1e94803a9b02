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
// Counts changes to the sprite control words (VRAM 0x8000-0x85FF: shrink,
// vertical and horizontal words); the renderer keeps the chain state they
// give and rebuilds it when the count moves.
extern uint64_t sprite_control_version;

uint16_t video_reg_read(uint32_t address);
void video_reg_write(uint32_t address, uint16_t value);
void video_reset();
int64_t video_next_event_cycle();
void video_timer_expire();
void video_vblank();
// The data register and video_reset call this; code that writes the sprite
// control words of vram[] directly must call it too.
void video_sprite_controls_changed();
