// What the outputs of one run may name. No output destroys another output,
// the input script or a ROM file that the run reads; the WAV file and the
// screenshots need files that do not wait for a reader.
#pragma once

#include "host/game_descriptor.h"
#include "host/options.h"

// 0, or -1 after "error: OPTION PATH and OPTION PATH name the same file" for
// the first pair of outputs, or of an output and the input script, that name
// one file, or after "error: OPTION PATH names the ROM file PATH" for the first
// output that names a file of the ROM set. Names are compared as the system
// resolves them; several screenshots may share a file, and so may outputs
// that name one device (such as /dev/null).
int check_output_paths(const options& opts, const game_descriptor* descriptor);

// 0, or -1 after "error: OPTION PATH is a FIFO or a socket, not a file" for the
// first --wav or --screenshot path that names one.
int check_output_kinds(const options& opts);
