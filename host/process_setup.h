// What the process settles before it opens anything: the standard
// descriptors and the signals that failed writes raise.
#pragma once

// Opens /dev/null on each of descriptors 0-2 that is closed, so that no file
// of ours takes the place of standard input, output or error.
void open_standard_descriptors();
// A write past the file-size limit (SIGXFSZ) or into a pipe without a reader
// (SIGPIPE, also a closed standard error) fails with an error instead of
// ending the process. The encoder inherits this.
void ignore_write_signals();
