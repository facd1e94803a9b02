// Faults on purpose, in the way its argument names, after installing the
// crash handler. The faulting statements and their calls carry "fault:" and
// "call:" markers that the test looks up to know the lines the report must name.
// Assertions are what one mode tests, whatever the build type.
#undef NDEBUG
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

#include "exec/cpu_state.h"
#include "host/crash_report.h"
#include "machine/slow_paths.h"

// The CPU state's accessors reach these; the fixture never makes a bus access.
uint16_t slow_read16(uint32_t) { std::abort(); }
void slow_write16(uint32_t, uint16_t) { std::abort(); }

namespace {

__attribute__((noinline)) void fixture_null_write(volatile int* target) {
    *target = 1; // fault: null_write
}

__attribute__((noinline)) void fixture_recurse(int depth) {
    if (depth == 0)
        fixture_null_write(nullptr);
    else
        fixture_recurse(depth - 1);
    __asm__ volatile(""); // keeps the call from becoming a jump
}

volatile bool fixture_never;

// The stack runs out somewhere in here: at the call, the prologue or the store.
__attribute__((noinline)) int fixture_overflow(int depth) {
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    if (fixture_never) return 0;
    return fixture_overflow(depth + 1) + block[0];
}

__attribute__((noinline)) int fixture_divide(int divisor) {
    volatile int d = divisor;
    return 100 / d; // fault: divide
}

__attribute__((noinline)) void fixture_illegal() {
    __builtin_trap(); // fault: illegal
}

__attribute__((noinline)) void fixture_bus_error() {
    FILE* backing = std::tmpfile();
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(backing), 0);
    if (page == MAP_FAILED) return;
    static_cast<volatile char*>(page)[0] = 1; // fault: bus_error
}

// A fault in code that belongs to no module: push rbp; mov rbp, rsp; mov byte [0], 0.
__attribute__((noinline)) void fixture_anonymous_code() {
    static const unsigned char code[] = {0x55, 0x48, 0x89, 0xE5, 0xC6, 0x04, 0x25, 0, 0, 0, 0, 0};
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    std::memcpy(page, code, sizeof code);
    std::fprintf(stderr, "anonymous code at %p\n", page);
    reinterpret_cast<void (*)()>(page)();
}

// Inlined even without optimisation, so that its code lies in its caller.
__attribute__((always_inline)) inline void fixture_inlined_store(volatile int* target) { *target = 1; }

__attribute__((always_inline)) inline void fixture_inlined_middle(volatile int* target) {
    fixture_inlined_store(target);
}

// Two levels of inlined code: the report names the outer call.
__attribute__((noinline)) void fixture_inlining_caller() {
    fixture_inlined_middle(nullptr); // inline call: inlined_fault
}

__attribute__((always_inline)) inline void fixture_inlined_call() {
    fixture_null_write(nullptr);
    __asm__ volatile(""); // keeps the call from becoming a jump
}

__attribute__((noinline)) void fixture_calling_through_inline() {
    fixture_inlined_call(); // inline call: inlined_call
    __asm__ volatile("");
}

__attribute__((noinline)) void fixture_abort() {
    std::abort(); // fault: abort
}

__attribute__((noinline)) void fixture_assert(int value) {
    assert(value == 0); // fault: assert
}

__attribute__((noinline)) void fixture_throw() {
    throw std::runtime_error("nobody catches this"); // fault: uncaught
}

} // namespace

int main(int argc, char** argv) {
    install_crash_handler();
    if (argc != 2) return 2;
    const char* mode = argv[1];
    if (!std::strcmp(mode, "null_write")) fixture_null_write(nullptr); // call: null_write
    if (!std::strcmp(mode, "deep_recursion")) fixture_recurse(40);
    if (!std::strcmp(mode, "overflow")) return fixture_overflow(0);
    if (!std::strcmp(mode, "divide")) return fixture_divide(0); // call: divide
    if (!std::strcmp(mode, "illegal")) fixture_illegal();       // call: illegal
    if (!std::strcmp(mode, "bus_error")) fixture_bus_error();   // call: bus_error
    if (!std::strcmp(mode, "anonymous_code")) fixture_anonymous_code();
    if (!std::strcmp(mode, "inlined_fault")) fixture_inlining_caller();       // call: inlined_fault
    if (!std::strcmp(mode, "inlined_call")) fixture_calling_through_inline(); // call: inlined_call
    if (!std::strcmp(mode, "abort")) fixture_abort();                         // call: abort
    if (!std::strcmp(mode, "assert")) fixture_assert(1);                      // call: assert
    if (!std::strcmp(mode, "uncaught")) fixture_throw();                      // call: uncaught
    if (!std::strcmp(mode, "bad_entry")) fatal_bad_entry(0xC0044C);           // call: bad_entry
    return 3;
}
