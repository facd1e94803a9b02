// The "--record" encoder: ffmpeg as a child process fed raw BGRA frames
// through a pipe.
#pragma once

#include <cstdint>

// 0, or -1 after printing why the encoder could not be started.
int encoder_start(const char* output_path);
// Writes one 320 x 224 frame; does nothing when no encoder runs. A failed
// write (the encoder has ended) does not end the run: it is remembered, and
// no further frame is sent. After a stop request the write no longer blocks:
// an encoder that makes no progress for half a second (it uses no processor
// time, and reads and writes nothing) is stopped, with every process it started.
void encoder_write_frame(const uint32_t* pixels);
// Closes the pipe and waits for the encoder to finish its file: for as long as
// it takes, but after a stop request (one before the wait or during it) only
// while it makes progress, as above. 0 when the encoder took every frame and
// ended with status 0; otherwise -1 after one "error: " line naming the video. When no frame was handed over,
// the encoder is discarded with "warning: no frame was run; PATH was not written" and the result is 0.
int encoder_finish();
// Stops the encoder and everything it started, waits for it and removes the
// file it began (not a device, nor a file it left untouched). Nothing is printed.
void encoder_discard();
// For a process that ends at once, from a signal handler: closes the
// encoder's input, so that it finishes its file from the frames it got, and
// leaves a watcher that stops it, with all it started, should it make no
// progress for half a second. Async-signal-safe.
void encoder_abandon();
