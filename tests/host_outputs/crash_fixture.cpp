// Faults on purpose, in the way its argument names, after installing the
// crash handler. The faulting statements and their calls carry "fault:" and
// "call:" markers that the test looks up to know the lines the report must name.
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "host/crash_report.h"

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
    return 3;
}
