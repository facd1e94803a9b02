// The frame loop's way out: encoder pipe, window, sound queue, WAV, PNG.
#pragma once

#include <cstdint>

#include "machine/input_state.h"
#include "sound/sound_side.h"

// 0, or -1 after its "error: " line. A video file that cannot be written is
// refused first; the window opens before the encoder starts, and an encoder
// that cannot start closes the window again.
int host_open(const char* title, int32_t scale, int32_t fullscreen, int32_t headless,
              const char* record_path);
bool host_frame(const uint32_t* pixels, input_state* input);
void audio_output(const stereo_frame* samples, uint64_t count);
void set_muted();
// What a window run whose display is lost runs before it ends with
// "error: the display was lost" and exit code 1: it finishes the outputs and
// returns, without reaching the window again.
void host_on_display_lost(void (*finish)());
// Before host_open, so that a file that cannot be written ends the start-up
// before the encoder touches the video file. The file is opened only: an
// existing one keeps its content until wav_begin (or the first sound).
int wav_open(const char* path);
// Empties the opened file and writes its header; once the start-up can no
// longer fail.
void wav_begin();
// The 44-byte header at the file's current position; false when the write failed.
bool wav_write_header(int fd, uint32_t data_bytes);
// For a process that ends at once, from a signal handler: the WAV header
// states the sound written, and ffmpeg is left to finish the video, watched
// so that one that cannot is stopped. Async-signal-safe.
void host_end_abruptly();
// Finishes the video, the WAV file and the window; -1 when the video or the
// WAV file is missing or incomplete (each has printed its "error: " line).
int host_close();
