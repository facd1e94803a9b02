#include "host/stop_request.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stop_signal;

void on_stop_signal(int signal_number) {
    if (stop_signal) {
        // Second request: no more waiting for the frame loop.
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
        return;
    }
    stop_signal = signal_number;
}

} // namespace

void install_stop_request_handler() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stop_requested() { return stop_signal != 0; }
