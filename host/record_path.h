// The "--record" file, judged before ffmpeg starts.
#pragma once

// 0, or -1 after "error: cannot write PATH: REASON" when the file cannot be
// written: a folder that is missing or not writable, a directory, a file that
// may not be written. A symbolic link is judged by the file it names, there or
// not. ffmpeg would tell only in its own output and the run would go on to its
// end for nothing. What only ffmpeg can judge (the container that a name asks
// for) is left to it.
int check_record_path(const char* path);
