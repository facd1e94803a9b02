#include "host/abrupt_end.h"

#include <atomic>

namespace {

// Read from signal handlers: a lock-free atomic pointer is safe there.
std::atomic<void (*)()> abrupt_end_step{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

} // namespace

void set_abrupt_end_step(void (*step)()) { abrupt_end_step.store(step); }

void run_abrupt_end_step() {
    if (void (*step)() = abrupt_end_step.load()) step();
}
