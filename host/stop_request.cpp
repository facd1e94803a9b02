#include "host/stop_request.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stop_signal;
volatile std::sig_atomic_t stop_deferred;

void on_stop_signal(int signal_number) {
    if (stop_deferred && !stop_signal) {
        stop_signal = signal_number;
        return;
    }
    // Ended the way the signal ends a process that does not handle it.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

void install_stop_request_handler() {
    constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    // One handler at a time, so that two signals at once are a first and a second.
    sigemptyset(&action.sa_mask);
    for (int signal_number : stop_signals) sigaddset(&action.sa_mask, signal_number);
    action.sa_flags = SA_RESTART;
    for (int signal_number : stop_signals) {
        // One ignored at start (nohup, a background job) stays ignored.
        struct sigaction inherited {};
        if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

void set_stop_requests_deferred(bool deferred) { stop_deferred = deferred; }

bool stop_requested() { return stop_signal != 0; }
