#include "host/runtime.h"

#include <cstdio>
#include <cstdlib>

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/run_statistics.h"
#include "exec/scheduler.h"
#include "host/abrupt_end.h"
#include "host/crash_report.h"
#include "host/host_outputs.h"
#include "host/input_script.h"
#include "host/options.h"
#include "host/output_paths.h"
#include "host/png_writer.h"
#include "host/process_setup.h"
#include "host/rom_loading.h"
#include "host/stop_request.h"
#include "host/wav_writer.h"
#include "machine/io_ports.h"
#include "machine/memory_map.h"
#include "machine/video/line_renderer.h"
#include "machine/video/tiles.h"
#include "machine/video/video_controller.h"
#include "sound/sound_side.h"

namespace {

constexpr int64_t vblank_offset = 240 * line_cycles + 574;
constexpr uint64_t audio_frames_per_pull = 4096;

uint32_t framebuffer[screen_width * screen_height];
stereo_frame audio_frame[audio_frames_per_pull];
// The loaded images live until the process ends.
rom_set roms;

// What the shutdown needs, also when a lost display starts it from inside the window.
const options* run_options;
int64_t frames_run;
// The picture of the last frame that ran has gone to the encoder (and the window).
bool last_picture_sent;
bool finishing;

// Everything but the ROM loading, in start-up order; -1 when the tiles do not
// fit in memory or the host cannot open.
int start_machine(const options& opts, const game_descriptor* descriptor, const native_entry* entries,
                  uint64_t entry_count, bool interpreter_only_mode) {
    cart_memory_config config{roms.program, descriptor->program_rom_size, roms.system_rom, 1};
    if (memory_map_check_config(config) != 0) return -1;
    memory_map_init(config);
    io_init(1);
    const int tiles =
        video_init(roms.sprites, descriptor->sprite_rom_size, roms.fix, roms.fix_size, roms.system_text,
                   roms.zoom, static_cast<int32_t>(descriptor->fix_bank_type));
    std::free(roms.sprites); // converted; the tiles live on
    roms.sprites = nullptr;
    if (tiles != 0) return -1;
    audio_init(roms.sound_program, roms.sound_program_size, roms.system_sound, roms.samples,
               roms.sample_sizes, roms.sample_count);
    exec_init(entries, entry_count, interpreter_only_mode ? 1 : 0);
    set_verify_enabled(opts.verify);
    // The WAV file and the window before the encoder, which empties an
    // existing video file as it starts; the WAV file is emptied only once
    // all have opened: a failed start-up leaves both files alone.
    if (opts.wav_path && wav_open(opts.wav_path) != 0) return -1;
    // From here a first stop signal waits for the frame loop, which finishes the outputs.
    set_stop_requests_deferred(true);
    if (host_open(descriptor->title, opts.scale, opts.fullscreen, opts.headless, opts.record_path) != 0) {
        wav_discard();
        return -1;
    }
    wav_begin();
    if (opts.mute) set_muted();
    return 0;
}

void power_on_reset() {
    cpu_state.cycle_count = 0;
    frame_start_cycle = 0;
    machine_reset();
}

void run_frame() {
    const int64_t f = frame_start_cycle;
    for (int k = 0; k <= 263; ++k) {
        run_to_cycle(f + line_cycles * k);
        if (k >= 16 && k <= 239) render_line(k - 16, framebuffer + (k - 16) * screen_width);
        if (k == 240) {
            run_to_cycle(f + vblank_offset);
            video_vblank();
        }
    }
    // The last line runs with the frame start already moved on.
    frame_start_cycle = f + frame_cycles;
    run_to_cycle(f + frame_cycles);
}

void write_screenshots(const options& opts, int64_t frame) {
    for (int i = 0; i < opts.screenshot_count; ++i) {
        const screenshot_request& request = opts.screenshots[i];
        if (request.frame != frame) continue;
        if (write_png(request.path, framebuffer, screen_width, screen_height) != 0)
            std::fprintf(stderr, "error: cannot write %s\n", request.path);
        else
            std::fprintf(stderr, "[skelwyn] frame %ld -> %s\n", static_cast<long>(frame), request.path);
    }
}

// Requests at frames that the run never reached wrote no file; the user is told.
void warn_unreached_screenshots(const options& opts, int64_t frames_run) {
    for (int i = 0; i < opts.screenshot_count; ++i) {
        const screenshot_request& request = opts.screenshots[i];
        if (request.frame >= 0 && request.frame < frames_run) continue;
        std::fprintf(stderr, "warning: frame %ld was not reached; %s was not written\n",
                     static_cast<long>(request.frame), request.path);
    }
}

// After the frame loop, or from inside the window when its display is lost:
// the outputs are finished as at the end of a run. Returns the exit code.
int finish_run(bool display_lost) {
    finishing = true;
    if (!display_lost) {
        // Each frame that ran reaches the encoder once; with none, nothing does.
        input_state last_input{};
        host_frame(frames_run > 0 && !last_picture_sent ? framebuffer : nullptr, &last_input);
    }
    print_exec_stats();
    warn_unreached_screenshots(*run_options, frames_run);
    if (run_options->dump_misses_path) write_missed_entries(run_options->dump_misses_path);
    // A video or WAV file that was not written completely is told at the end;
    // the run itself has gone on to its last frame.
    const int outputs = host_close();
    // Nothing is left to finish: a stop request ends the process at once.
    set_stop_requests_deferred(false);
    video_free();
    return outputs == 0 ? 0 : 1;
}

void finish_after_display_loss() {
    // Lost during the shutdown: only the files may still be open.
    if (finishing)
        host_close();
    else
        finish_run(true);
}

} // namespace

int runtime_main(int argc, char** argv, const game_descriptor* descriptor, const native_entry* entries,
                 uint64_t entry_count) {
    open_standard_descriptors();
    install_crash_handler();
    install_stop_request_handler();
    ignore_write_signals();
    // A process that ends at once still leaves a WAV header that states its
    // sound, and no encoder that cannot finish.
    set_abrupt_end_step(host_end_abruptly);

    options opts;
    if (parse_options(argc, argv, &opts) != 0) return 2;
    if (check_output_paths(opts, descriptor) != 0) return 2;
    if (check_output_kinds(opts) != 0) return 1;
    if (opts.input_path && load_input_script(opts.input_path) != 0) return 1;

    if (load_rom_set(opts.rom_path, opts.bios_path, opts.bios_file, descriptor, &roms) != 0) return 1;

    const bool interpreter_only_mode = opts.interpreter_only || entry_count == 0;
    run_options = &opts;
    host_on_display_lost(finish_after_display_loss);
    if (start_machine(opts, descriptor, entries, entry_count, interpreter_only_mode) != 0) return 1;
    std::fprintf(stderr, "[skelwyn] %s: %zu recompiled entry points%s\n", descriptor->short_name,
                 static_cast<size_t>(entry_count), interpreter_only_mode ? ", interpreter only" : "");
    power_on_reset();

    for (; opts.frames < 0 || frames_run < opts.frames; ++frames_run) {
        input_state input{};
        if (stop_requested()) break;
        last_picture_sent = frames_run > 0;
        if (!host_frame(frames_run == 0 ? nullptr : framebuffer, &input)) break;
        last_picture_sent = false;
        apply_input_script(frames_run, &input);
        set_input_state(input);
        run_frame();
        audio_catch_up();
        const uint64_t n = audio_pull(audio_frame, audio_frames_per_pull);
        audio_output(audio_frame, n);
        write_screenshots(opts, frames_run);
    }
    return finish_run(false);
}
