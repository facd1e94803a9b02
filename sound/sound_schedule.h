// The sound side's clock: the Z80 caught up with the 68000 on demand, the
// chip rendered into a ring of stereo frames, and the sound trace.
#pragma once

#include <cstdint>

#include "sound/sound_side.h"
#include "sound/z80_core.h"

constexpr int64_t z80_cycles_per_audio_frame = 72; // 55,555 Hz
constexpr int64_t cpu_cycles_per_z80_cycle = 3;
constexpr uint64_t audio_ring_frames = 16384;

extern zcpu_state sound_cpu;
// The moment up to which the Z80 has run, in Z80 cycles since power-on.
extern int64_t z80_time;
extern stereo_frame audio_ring[audio_ring_frames];
extern uint64_t audio_ring_read;      // oldest unread frame
extern uint64_t audio_ring_fill;      // unread frames
extern int64_t audio_frames_rendered; // on the scale z80_time / 72
extern int32_t audio_trace;           // VT_AUDIO_TRACE is set
extern int64_t audio_trace_frame;     // frame of the last periodic trace line
extern int64_t z80_irq_entries;       // steps that ended at 0x0038 from elsewhere
extern int64_t z80_nmi_entries;       // steps that ended at 0x0066 from elsewhere

// Renders every frame due up to z80_time into the ring.
void audio_render_until_now();
