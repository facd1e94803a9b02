// The "--record" encoder: ffmpeg as a child process fed raw BGRA frames
// through a pipe.
#pragma once

#include <cstdint>

// 0, or -1 after printing why the encoder could not be started.
int encoder_start(const char* output_path);
// Writes one 320 x 224 frame; does nothing when no encoder runs. A failed
// write (the encoder has ended) does not end the run: it is remembered, and
// no further frame is sent. After a stop request an encoder that takes nothing
// for half a second is stopped, with every process it started.
void encoder_write_frame(const uint32_t* pixels);
// Closes the pipe and waits for the encoder to finish its file. 0 when the
// encoder took every frame and ended with status 0; otherwise -1 after one
// "error: " line naming the video. When no frame was handed over, the
// encoder is discarded with "warning: no frame was run; PATH was not written"
// and the result is 0.
int encoder_finish();
// Stops the encoder and everything it started, waits for it and removes the
// file it began (not a device, nor a file it left untouched). Nothing is printed.
void encoder_discard();
