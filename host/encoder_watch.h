// Whether the encoder, with everything it started (its process group), is
// still at work: using the processor, reading its frames or writing its file.
// Read from /proc with plain system calls only, so that a child forked by a
// signal handler may watch too.
#pragma once

#include <sys/types.h>

#include <cstdint>

// How long an encoder may make no progress, once the run has been asked to
// stop, before it is given up.
constexpr int encoder_stall_ms = 500;
// How often a watch looks.
constexpr int encoder_watch_interval_ms = 50;

struct encoder_watch {
    uint64_t work;            // processor ticks and bytes read and written, summed over the group
    int64_t last_progress_ms; // on the monotonic clock; 0 before the first look
    bool alive;               // at the last look, a process of the group (zombies aside) was left
};

// Looks at the group now. True once it has shown no progress for
// `encoder_stall_ms` since the watch first looked or since its last progress.
// A member that is running, waiting for the processor or for the disk is at
// work. `self` is left out of the group (a watcher that joined it).
bool encoder_watch_stalled(encoder_watch* watch, pid_t group, pid_t self);
// The encoder showed progress of its own (it took bytes of a frame).
void encoder_watch_progress(encoder_watch* watch);
// Sleeps `ms` milliseconds, or until a signal comes.
void encoder_watch_sleep(int ms);
