#include "host/stop_request.h"

#include <csignal>
#include <ctime>

#include "host/abrupt_end.h"

namespace {

volatile std::sig_atomic_t stop_signal;
volatile std::sig_atomic_t stop_deferred;
// When the first request came, on the monotonic clock; only the handler
// touches it, and one handler runs at a time.
timespec first_request_time;

constexpr long copy_window_ns = 500'000'000;

bool within_copy_window(const timespec& now) {
    const long long elapsed =
        (static_cast<long long>(now.tv_sec) - first_request_time.tv_sec) * 1'000'000'000LL +
        (now.tv_nsec - first_request_time.tv_nsec);
    return elapsed < copy_window_ns;
}

void on_stop_signal(int signal_number) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (stop_signal) {
        if (within_copy_window(now)) return;
    } else if (stop_deferred) {
        first_request_time = now;
        stop_signal = signal_number;
        return;
    }
    run_abrupt_end_step();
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
    // No SA_RESTART: a call blocked on the encoder returns, so that the wait gives way.
    action.sa_flags = 0;
    for (int signal_number : stop_signals) {
        // One ignored at start (nohup, a background job) stays ignored.
        struct sigaction inherited {};
        if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

void set_stop_requests_deferred(bool deferred) { stop_deferred = deferred; }

bool stop_requested() { return stop_signal != 0; }
