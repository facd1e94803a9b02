// Two outputs of one run, or an output and the input script, never name the
// same file: one would destroy the other.
#pragma once

#include "host/options.h"

// 0, or -1 after "error: OPTION PATH and OPTION PATH name the same file" for
// the first such pair. Names are compared as the system resolves them;
// several screenshots may share a file, and so may outputs that name one
// device (such as /dev/null).
int check_output_paths(const options& opts);
