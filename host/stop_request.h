// SIGINT and SIGTERM ask the frame loop to stop, so that a killed headless
// run still finishes its WAV file and its video; a second signal ends the
// process at once.
#pragma once

void install_stop_request_handler();
bool stop_requested();
