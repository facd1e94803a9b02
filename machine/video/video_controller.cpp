// Video controller registers at 0x3C0000: VRAM access, line counter,
// auto-animation, the video timer and the interrupt acknowledge.
#include "machine/video/video_controller.h"

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/interpreter_bridge.h"
#include "exec/scheduler.h"

uint16_t vram[65536];
uint16_t vram_address;
uint16_t vram_modulo;
uint8_t anim_speed;
uint8_t anim_countdown;
uint8_t anim_disabled;
uint8_t anim_counter;
uint8_t video_timer_control;
uint32_t video_timer_reload;
int64_t video_timer_deadline = video_timer_off;
uint64_t sprite_control_version;

namespace {

constexpr uint32_t timer_reload_off = 0xFFFFFFFF;

// Timer control bits (high nibble of the mode register).
constexpr uint8_t timer_irq_enable = 0x10;
constexpr uint8_t timer_start_on_reload = 0x20;
constexpr uint8_t timer_restart_on_vblank = 0x40;
constexpr uint8_t timer_restart_on_expiry = 0x80;

constexpr uint8_t irq_vblank = 1;
constexpr uint8_t irq_timer = 2;
constexpr uint8_t irq_level3 = 4;

// Bit 15 of the address register selects the 2 KB window at word 0x8000
// that holds the sprite shrink, vertical and horizontal words.
uint16_t& vram_selected() {
    if (vram_address & 0x8000) return vram[0x8000 + (vram_address & 0x7FF)];
    return vram[vram_address];
}

uint16_t video_status() {
    int64_t line = (cpu_state.cycle_count - frame_start_cycle) / line_cycles;
    int64_t counter = line + 256 < 512 ? line + 256 : line - 8;
    uint16_t shifted = static_cast<uint16_t>(static_cast<uint64_t>(counter) << 7);
    return shifted | (anim_counter & 7);
}

// A periodic restart passes the deadline that just passed, so it does not drift.
void video_timer_start(int64_t from) {
    if (video_timer_reload == timer_reload_off) {
        video_timer_deadline = video_timer_off;
        return;
    }
    video_timer_deadline = from + (static_cast<int64_t>(video_timer_reload) + 1) * 2;
    // Ends a running CPU slice at the deadline so the timer fires on time.
    lower_cycle_limit(video_timer_deadline);
}

void video_acknowledge(uint16_t value) {
    uint8_t clear = 0;
    if (value & 1) clear |= irq_level3;
    if (value & 2) clear |= irq_timer;
    if (value & 4) clear |= irq_vblank;
    cpu_state.pending_interrupts &= static_cast<uint8_t>(~clear);
    // The write may come from inside an interpreted instruction.
    sync_interpreter_irq();
}

} // namespace

uint16_t video_reg_read(uint32_t address) {
    switch (address & 6) {
    case 0x0:
    case 0x2: return vram_selected();
    case 0x4: return vram_modulo;
    default: return video_status();
    }
}

void video_reg_write(uint32_t address, uint16_t value) {
    switch (address & 0xE) {
    case 0x0: vram_address = value; break;
    case 0x2: {
        uint16_t& word = vram_selected();
        // Games rewrite their sprite lists with the same values every frame;
        // only a real change costs the renderer a rebuild.
        bool control = (vram_address & 0x8000) && (vram_address & 0x7FF) < 0x600;
        if (control && word != value) video_sprite_controls_changed();
        word = value;
        vram_address =
            static_cast<uint16_t>(((vram_address + vram_modulo) & 0x7FFF) | (vram_address & 0x8000));
        break;
    }
    case 0x4: vram_modulo = value; break;
    case 0x6:
        anim_speed = static_cast<uint8_t>(value >> 8);
        anim_disabled = (value >> 3) & 1;
        video_timer_control = value & 0xF0;
        break;
    case 0x8: video_timer_reload = static_cast<uint32_t>(value) << 16 | (video_timer_reload & 0xFFFF); break;
    case 0xA:
        video_timer_reload = (video_timer_reload & 0xFFFF0000) | value;
        if (video_timer_control & timer_start_on_reload) video_timer_start(cpu_state.cycle_count);
        break;
    case 0xC: video_acknowledge(value); break;
    default: break;
    }
}

void video_reset() {
    for (uint16_t& word : vram) word = 0;
    vram_address = 0;
    vram_modulo = 1;
    anim_speed = 0;
    anim_countdown = 0;
    anim_disabled = 0;
    anim_counter = 0;
    video_timer_control = 0;
    video_timer_reload = 0;
    video_timer_deadline = video_timer_off;
    video_sprite_controls_changed();
}

void video_sprite_controls_changed() { ++sprite_control_version; }

int64_t video_next_event_cycle() { return video_timer_deadline; }

void video_timer_expire() {
    int64_t old = video_timer_deadline;
    video_timer_deadline = video_timer_off;
    if (video_timer_control & timer_irq_enable) cpu_state.pending_interrupts |= irq_timer;
    if (video_timer_control & timer_restart_on_expiry) video_timer_start(old);
}

void video_vblank() {
    // The vertical blank has no enable bit.
    cpu_state.pending_interrupts |= irq_vblank;
    if (!anim_disabled) {
        if (anim_countdown == 0) {
            anim_countdown = anim_speed;
            ++anim_counter;
        } else {
            --anim_countdown;
        }
    }
    if (video_timer_control & timer_restart_on_vblank) video_timer_start(cpu_state.cycle_count);
}
