#include "sound/sound_schedule.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exec/cpu_state.h"
#include "exec/scheduler.h"
#include "sound/chip_timers.h"
#include "sound/sound_bus.h"
#include "sound/ym_bridge.h"

namespace {

constexpr uint64_t ring_index_mask = audio_ring_frames - 1;
constexpr int64_t trace_every_frames = 60;
constexpr uint16_t irq_entry = 0x0038;
constexpr uint16_t nmi_entry = 0x0066;
constexpr int64_t halted_step = zcpu_halted_step_cycles;

int64_t current_frame() { return cpu_state.cycle_count / frame_cycles; }

void print_periodic_trace(int64_t frame) {
    std::fprintf(stderr,
                 "[audio] f=%lld pc=%04X bios=%d banks=%05X/%05X/%05X/%05X cmd=%02X rpy=%02X ring=%zu n=%lld "
                 "ym=%02X ctrl=%02X ip=%d w=%lld key=%lld irq=%lld nmi=%lld\n",
                 static_cast<long long>(frame), sound_cpu.pc, sound_rom_is_system, z80_bank_offsets[0],
                 z80_bank_offsets[1], z80_bank_offsets[2], z80_bank_offsets[3], sound_command, sound_reply,
                 static_cast<size_t>(audio_ring_fill), static_cast<long long>(audio_frames_rendered),
                 ym_shadow[ym_shadow_status], ym_shadow[ym_shadow_control], int(sound_cpu.irq_line),
                 static_cast<long long>(ym_data_writes), static_cast<long long>(ym_key_writes),
                 static_cast<long long>(z80_irq_entries), static_cast<long long>(z80_nmi_entries));
}

} // namespace

zcpu_state sound_cpu;
int64_t z80_time;
stereo_frame audio_ring[audio_ring_frames];
uint64_t audio_ring_read;
uint64_t audio_ring_fill;
int64_t audio_frames_rendered;
int32_t audio_trace;
int64_t audio_trace_frame = -1;
int64_t z80_irq_entries;
int64_t z80_nmi_entries;

void audio_init(const uint8_t* cart_sound_rom_image, uint64_t cart_size,
                const uint8_t* system_sound_rom_image, uint8_t* const* sample_blocks,
                const uint64_t* sample_sizes, int32_t sample_count) {
    audio_trace = std::getenv("VT_AUDIO_TRACE") ? 1 : 0;
    ym_bridge_create(sample_blocks, sample_sizes, sample_count);
    cart_sound_rom = cart_sound_rom_image;
    cart_sound_rom_size = cart_size;
    system_sound_rom = system_sound_rom_image;
    sound_command = 0;
    sound_reply = 0;
    // The sound side starts now: nothing is owed from before it.
    z80_time = cpu_state.cycle_count / cpu_cycles_per_z80_cycle;
    audio_frames_rendered = z80_time / z80_cycles_per_audio_frame;
    audio_reset();
}

void audio_reset() {
    // The chip's sound up to the reset is real sound: run the Z80 and render
    // up to this moment before both start anew.
    audio_catch_up();
    audio_render_until_now();
    zcpu_reset(sound_cpu);
    sound_cpu.mem_read = sound_mem_read;
    sound_cpu.mem_write = sound_mem_write;
    sound_cpu.port_read = sound_port_read;
    sound_cpu.port_write = sound_port_write;
    sound_bus_reset();
    chip_timers_reset();
    z80_time = cpu_state.cycle_count / cpu_cycles_per_z80_cycle;
    ym_bridge_reset();
    // audio_frames_rendered stays: the Z80's last instruction may have run a
    // few cycles past the reset into a frame that is rendered already, and
    // that frame must not come out twice.
}

void select_sound_rom(int32_t system) {
    if (system == sound_rom_is_system) return;
    audio_catch_up();
    if (audio_trace)
        std::fprintf(stderr, "[audio] select %s frame %lld\n", system == 1 ? "BIOS" : "cart",
                     static_cast<long long>(current_frame()));
    sound_rom_is_system = system;
    // The reset leaves both latches as they are.
    audio_reset();
}

void audio_catch_up() {
    const int64_t target = cpu_state.cycle_count / cpu_cycles_per_z80_cycle;
    while (z80_time < target) {
        // The timer flags are the Z80's interrupt request, held as a level.
        sound_cpu.irq_line = (ym_shadow[ym_shadow_status] & 3) ? 1 : 0;
        if (zcpu_halt_holds(sound_cpu)) {
            // Nothing but a timer overflow can change the halt before the
            // target: take every step up to the first one that reaches either.
            const int64_t until = std::min(target, ym_timer_next_overflow());
            const int64_t steps = until > z80_time ? (until - z80_time + halted_step - 1) / halted_step : 1;
            zcpu_run_halted_steps(sound_cpu, uint64_t(steps));
            z80_time += steps * halted_step;
        } else {
            const uint16_t pc_before = sound_cpu.pc;
            const uint32_t cycles_before = sound_cpu.cycles;
            zcpu_run_instruction(sound_cpu);
            if (sound_cpu.pc == irq_entry && pc_before != irq_entry) ++z80_irq_entries;
            if (sound_cpu.pc == nmi_entry && pc_before != nmi_entry) ++z80_nmi_entries;
            // The counter wraps; the difference does not.
            z80_time += uint32_t(sound_cpu.cycles - cycles_before);
        }
        if (z80_time >= ym_timer_next_overflow()) update_ym_timers();
    }
}

void audio_render_until_now() {
    const int64_t due = z80_time / z80_cycles_per_audio_frame;
    while (audio_frames_rendered < due) {
        const uint64_t write_position = (audio_ring_read + audio_ring_fill) & ring_index_mask;
        const uint64_t owed = static_cast<uint64_t>(due - audio_frames_rendered);
        const uint64_t room = audio_ring_frames - write_position;
        const uint64_t chunk = owed < room ? owed : room;
        ym_bridge_render(audio_ring + write_position, chunk);
        audio_frames_rendered += static_cast<int64_t>(chunk);
        audio_ring_fill += chunk;
        if (audio_ring_fill > audio_ring_frames) {
            // The oldest frames are overwritten; the newest 16,384 stay.
            audio_ring_read = (audio_ring_read + audio_ring_fill) & ring_index_mask;
            audio_ring_fill = audio_ring_frames;
        }
    }
}

uint64_t audio_pull(stereo_frame* destination, uint64_t maximum) {
    audio_catch_up();
    audio_render_until_now();
    if (audio_trace) {
        const int64_t f = current_frame();
        if (f != audio_trace_frame && f % trace_every_frames == 0) {
            audio_trace_frame = f;
            print_periodic_trace(f);
        }
    }
    const uint64_t n = audio_ring_fill < maximum ? audio_ring_fill : maximum;
    const uint64_t first = audio_ring_frames - audio_ring_read < n ? audio_ring_frames - audio_ring_read : n;
    std::memcpy(destination, audio_ring + audio_ring_read, first * sizeof(stereo_frame));
    std::memcpy(destination + first, audio_ring, (n - first) * sizeof(stereo_frame));
    audio_ring_read = (audio_ring_read + n) & ring_index_mask;
    audio_ring_fill -= n;
    return n;
}
