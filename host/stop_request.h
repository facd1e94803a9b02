// SIGINT, SIGTERM and SIGHUP. While the outputs are open and the frame loop
// runs, the first one asks the loop to stop, so that a killed headless run
// still finishes its WAV file and its video. One that comes less than half a
// second after it is the same request delivered twice (GNU timeout and
// `kill -TERM -PGID` signal the process and then its group) and is ignored.
// Any other (a later one, one during start-up, one during the final writes)
// ends the process at once, after the abrupt-end step: nothing is left to
// finish, or finishing is what hangs. A signal that the process was started
// with ignored (nohup) stays ignored. The handler does not restart the call
// it interrupts, so that whatever waits can give way to the request.
#pragma once

void install_stop_request_handler();
// True from the opening of the outputs to the end of the frame loop.
void set_stop_requests_deferred(bool deferred);
bool stop_requested();
