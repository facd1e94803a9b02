#include "host/crash_report.h"

#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include "host/abrupt_end.h"

namespace {

// SIGABRT covers abort(), a failed assertion and an uncaught exception.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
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

// A function's name as the symbol table would give it: the mangled linkage
// name where there is one (so that it demangles with its parameters).
const char* crash_function_name(Dwarf_Die* function) {
    Dwarf_Attribute attribute;
    const char* name = dwarf_formstring(dwarf_attr_integrate(function, DW_AT_linkage_name, &attribute));
    if (!name) name = dwarf_formstring(dwarf_attr_integrate(function, DW_AT_MIPS_linkage_name, &attribute));
    return name ? name : dwarf_diename(function);
}

// The source file of a file index of the compile unit's line table.
const char* crash_unit_file(Dwarf_Die* unit, Dwarf_Word index) {
    Dwarf_Files* files = nullptr;
    size_t count = 0;
    if (dwarf_getsrcfiles(unit, &files, &count) != 0 || index >= count) return nullptr;
    return dwarf_filesrc(files, index, nullptr, nullptr);
}

struct crash_place {
    const char* name = nullptr; // from the debugging information; null: the symbol's name fits
    const char* file = nullptr;
    int line = 0;
};

bool crash_holds(Dwarf_Die* die, Dwarf_Addr address) { return dwarf_haspc(die, address) == 1; }

// Inside a function: the outermost inlined call whose ranges hold `address`,
// through the lexical blocks around it.
bool crash_find_call(Dwarf_Die* parent, Dwarf_Addr address, Dwarf_Die* call) {
    Dwarf_Die die;
    if (dwarf_child(parent, &die) != 0) return false;
    do {
        const int tag = dwarf_tag(&die);
        if (tag != DW_TAG_lexical_block && tag != DW_TAG_inlined_subroutine) continue;
        if (!crash_holds(&die, address)) continue;
        if (tag == DW_TAG_inlined_subroutine) {
            *call = die;
            return true;
        }
        // Sibling blocks may overlap: go on when this one holds no call.
        if (crash_find_call(&die, address, call)) return true;
    } while (dwarf_siblingof(&die, &die) == 0);
    return false;
}

// The out-of-line function whose ranges hold `address`, searched where
// functions are defined: the unit, namespaces, classes and other functions
// (local classes, lambdas). Walked by hand: with link-time optimisation an
// inlined call refers to another unit, which dwarf_getscopes gives up on.
bool crash_find_function(Dwarf_Die* parent, Dwarf_Addr address, Dwarf_Die* function) {
    Dwarf_Die die;
    if (dwarf_child(parent, &die) != 0) return false;
    do {
        switch (dwarf_tag(&die)) {
        case DW_TAG_subprogram:
            if (crash_holds(&die, address)) {
                *function = die;
                return true;
            }
            [[fallthrough]];
        case DW_TAG_namespace:
        case DW_TAG_class_type:
        case DW_TAG_structure_type:
        case DW_TAG_union_type:
        case DW_TAG_lexical_block:
            if (crash_find_function(&die, address, function)) return true;
            break;
        default: break;
        }
    } while (dwarf_siblingof(&die, &die) == 0);
    return false;
}

// The compile unit whose ranges hold `address`. The address index
// (.debug_aranges) is optional and clang emits none; this libdw finds units
// through it alone, so every unit's own ranges are searched when it fails.
Dwarf_Die* crash_unit(Dwfl_Module* module, uintptr_t address, Dwarf_Addr* bias) {
    if (Dwarf_Die* unit = dwfl_module_addrdie(module, address, bias)) return unit;
    Dwarf_Die* unit = nullptr;
    while ((unit = dwfl_module_nextcu(module, unit, bias)))
        if (crash_holds(unit, address - *bias)) return unit;
    return nullptr;
}

// The line of `address` in the unit's line table.
bool crash_line_place(Dwarf_Die* unit, Dwarf_Addr address, crash_place* place) {
    Dwarf_Line* source = dwarf_getsrc_die(unit, address);
    if (!source) return false;
    place->file = dwarf_linesrc(source, nullptr, nullptr);
    if (dwarf_lineno(source, &place->line) != 0) place->line = 0;
    return place->file && place->line > 0;
}

// The place of an address from the debugging information, in the function
// that holds it (the out-of-line one): the line of the address, or, when the
// address lies in code inlined into that function, the line of the outermost
// inlined call, so that function and place belong together. The symbol
// [symbol_start, symbol_end) names the frame when it starts inside that
// function; otherwise its name comes from the debugging information too.
// Minimal debugging information (clang's -g1) describes only the functions
// that hold inlined code: in any other, the address's line is the place, and
// only inside the symbol that names the frame. False when nothing places it.
bool crash_dwarf_place(Dwfl_Module* module, uintptr_t address, uintptr_t symbol_start, uintptr_t symbol_end,
                       crash_place* place) {
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = crash_unit(module, address, &bias);
    if (!unit) return false;
    Dwarf_Die function;
    if (!crash_find_function(unit, address - bias, &function))
        return address >= symbol_start && address < symbol_end &&
               crash_line_place(unit, address - bias, place);
    if (!symbol_start || !crash_holds(&function, symbol_start - bias))
        place->name = crash_function_name(&function);
    Dwarf_Die call;
    if (!crash_find_call(&function, address - bias, &call))
        return crash_line_place(unit, address - bias, place);
    Dwarf_Attribute attribute;
    Dwarf_Word file = 0;
    Dwarf_Word line = 0;
    if (dwarf_formudata(dwarf_attr(&call, DW_AT_call_file, &attribute), &file) != 0 ||
        dwarf_formudata(dwarf_attr(&call, DW_AT_call_line, &attribute), &line) != 0)
        return false;
    place->file = crash_unit_file(unit, file);
    place->line = static_cast<int>(line);
    return place->file && place->line > 0;
}

// One frame line. `exact` is false for a return address, which is looked up
// one byte back so that it names the call rather than the next statement.
void crash_print_frame(Dwfl* dwfl, uintptr_t pc, bool exact) {
    const uintptr_t lookup = exact ? pc : pc - 1;
    Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, lookup) : nullptr;
    const char* name = nullptr;
    uintptr_t symbol_start = 0;
    uintptr_t symbol_end = 0;
    if (module) {
        GElf_Off offset = 0;
        GElf_Sym symbol;
        name = dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr);
        if (name) {
            symbol_start = lookup - offset;
            symbol_end = symbol_start + symbol.st_size;
        }
    }
    crash_place place;
    const bool placed = module && crash_dwarf_place(module, lookup, symbol_start, symbol_end, &place);
    if (placed && place.name) name = place.name;
    int status = -1;
    char* demangled = name ? abi::__cxa_demangle(name, nullptr, nullptr, &status) : nullptr;
    const char* shown = status == 0 && demangled ? demangled : name ? name : "?";
    if (placed) {
        crash_print("  %.255s  %s:%lu\n", shown, place.file, static_cast<unsigned long>(place.line));
    } else {
        const uint64_t displacement = symbol_start ? pc - symbol_start : 0;
        crash_print("  %.255s+0x%llx\n", shown, static_cast<unsigned long long>(displacement));
    }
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
    // One report: abort() in the symbol look-ups, or a fault, ends the process at once.
    for (int other : crash_signals) std::signal(other, SIG_DFL);
    // First, so that a walk that faults itself cannot keep it from happening.
    run_abrupt_end_step();
    auto* context = static_cast<ucontext_t*>(raw_context);
    void* fault_pc = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
    crash_print("\n*** crash: exception %08lX at %p\n", static_cast<unsigned long>(signal_number), fault_pc);
    crash_walk(context);
    // Die of the same signal, so that the exit status shows the crash.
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
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int signal_number : crash_signals) sigaction(signal_number, &action, nullptr);
}
