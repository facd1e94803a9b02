#include "host/crash_report.h"

#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace {

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int crash_max_frames = 32;

// The handler runs here, so that a stack overflow is reported too; the
// symbol look-ups need far more room than the default signal stack.
alignas(16) uint8_t crash_stack[1 << 20];

// Written in one call per line: stdio may be in any state after a fault.
void crash_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

void crash_print(const char* format, ...) {
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof line)) {
        length = sizeof line - 1;
        line[length - 1] = '\n';
    }
    const char* next = line;
    while (length > 0) {
        ssize_t done = write(STDERR_FILENO, next, static_cast<size_t>(length));
        if (done <= 0) return;
        next += done;
        length -= static_cast<int>(done);
    }
}

// One frame line. `exact` is false for a return address, which is looked up
// one byte back so that it names the call rather than the next statement.
void crash_print_frame(Dwfl* dwfl, uintptr_t pc, bool exact) {
    uintptr_t lookup = exact ? pc : pc - 1;
    Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, lookup) : nullptr;
    const char* name = nullptr;
    uint64_t displacement = 0;
    const char* file = nullptr;
    int line = 0;
    if (module) {
        GElf_Off offset = 0;
        GElf_Sym symbol;
        name = dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr);
        if (name) displacement = pc - (lookup - offset);
        if (Dwfl_Line* source = dwfl_module_getsrc(module, lookup))
            file = dwfl_lineinfo(source, nullptr, &line, nullptr, nullptr, nullptr);
    }
    int status = -1;
    char* demangled = name ? abi::__cxa_demangle(name, nullptr, nullptr, &status) : nullptr;
    const char* shown = status == 0 && demangled ? demangled : name ? name : "?";
    if (file && line > 0)
        crash_print("  %.255s  %s:%lu\n", shown, file, static_cast<unsigned long>(line));
    else
        crash_print("  %.255s+0x%llx\n", shown, static_cast<unsigned long long>(displacement));
    std::free(demangled);
}

void crash_walk(ucontext_t* context) {
    // Symbols come from the files on this machine only: a dying process must
    // not wait on a debug-information server.
    unsetenv("DEBUGINFOD_URLS");
    static const Dwfl_Callbacks callbacks = {
        .find_elf = dwfl_linux_proc_find_elf,
        .find_debuginfo = dwfl_standard_find_debuginfo,
        .section_address = nullptr,
        .debuginfo_path = nullptr,
    };
    Dwfl* dwfl = dwfl_begin(&callbacks);
    if (dwfl) {
        dwfl_linux_proc_report(dwfl, getpid());
        dwfl_report_end(dwfl, nullptr, nullptr);
    }

    // On this platform the signal's context is libunwind's context; the walk
    // starts at the faulting instruction itself.
    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) == 0) {
        bool exact = true;
        for (int frame = 0; frame < crash_max_frames; frame++) {
            unw_word_t pc = 0;
            if (unw_get_reg(&cursor, UNW_REG_IP, &pc) != 0 || pc == 0) break;
            crash_print_frame(dwfl, pc, exact);
            if (frame + 1 == crash_max_frames) break;
            // The frame below a signal frame was interrupted, not called.
            exact = unw_is_signal_frame(&cursor) > 0;
            if (unw_step(&cursor) <= 0) break;
        }
    }
    if (dwfl) dwfl_end(dwfl);
}

void crash_handler(int signal_number, siginfo_t*, void* raw_context) {
    auto* context = static_cast<ucontext_t*>(raw_context);
    void* fault_pc = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
    crash_print("\n*** crash: exception %08lX at %p\n", static_cast<unsigned long>(signal_number), fault_pc);
    crash_walk(context);
    // Die of the same signal, so that the exit status shows the crash.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

void install_crash_handler() {
    stack_t stack{};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = crash_handler;
    sigemptyset(&action.sa_mask);
    for (int signal_number : crash_signals) sigaddset(&action.sa_mask, signal_number);
    // Reset on entry: a fault inside the report ends the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int signal_number : crash_signals) sigaction(signal_number, &action, nullptr);
}
