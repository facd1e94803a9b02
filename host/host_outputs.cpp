#include "host/host_outputs.h"

#include "host/encoder_pipe.h"
#include "host/record_path.h"
#include "host/sdl_front_end.h"
#include "host/sdl_front_end_display_loss.h"
#include "host/wav_writer.h"

namespace {

int32_t headless;
int32_t muted;

} // namespace

int host_open(const char* title, int32_t scale, int32_t fullscreen, int32_t headless_run,
              const char* record_path) {
    headless = headless_run;
    // A video that cannot be written is refused before anything opens.
    if (record_path && check_record_path(record_path) != 0) return -1;
    // The encoder last: with "-y" it empties an existing file as it starts,
    // so nothing that can still fail comes after it.
    if (!headless && sdl_open(title, scale, fullscreen) != 0) return -1;
    if (!record_path || encoder_start(record_path) == 0) return 0;
    if (!headless) sdl_shutdown();
    return -1;
}

bool host_frame(const uint32_t* pixels, input_state* input) {
    if (pixels) encoder_write_frame(pixels);
    if (headless) return true;
    return sdl_frame(pixels, input);
}

void audio_output(const stereo_frame* samples, uint64_t count) {
    wav_append(samples, count);
    if (!headless && !muted) sdl_queue_audio(samples, count);
}

void set_muted() { muted = 1; }

void host_on_display_lost(void (*finish)()) { sdl_set_display_loss_action(finish); }

void host_end_abruptly() {
    wav_write_sizes_now();
    encoder_abandon();
}

int host_close() {
    // Both are finished whatever the other did; each tells its own failure.
    const int video = encoder_finish();
    const int sound = wav_close();
    if (!headless) sdl_shutdown();
    return video == 0 && sound == 0 ? 0 : -1;
}
