// SIGINT, SIGTERM and SIGHUP. From the opening of the outputs until they are
// finished, the first one asks the run to stop: the frame loop ends, the WAV
// file and the video are finished, and the wait for the encoder gives up one
// that makes no progress. One that comes less than half a second after it is
// the same request delivered twice (GNU timeout and `kill -TERM -PGID` signal
// the process and then its group) and is ignored. Any other (a later one, one
// during start-up, one once the outputs are finished) ends the process at
// once, after the abrupt-end step. A signal that the process was started with
// ignored (nohup) stays ignored. The handler does not restart the call it
// interrupts, so that whatever waits can give way to the request.
#pragma once

void install_stop_request_handler();
// True from the opening of the outputs until they are finished.
void set_stop_requests_deferred(bool deferred);
bool stop_requested();
