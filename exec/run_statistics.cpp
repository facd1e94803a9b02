/*
 * Prints the end-of-run figures to stderr from counters that other code fills: the verify totals
 * when that mode is on, the interpreter profile on request, and the share of instructions that ran
 * natively. The profile is drawn by repeated selection, which zeroes the slots it prints; the
 * other counters are only read. The memory map must still be in place, since the profile
 * disassembles code from it.
 */
#include <cstdio>
#include <cstdlib>

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/run_statistics.h"
#include "exec/verify_mode.h"
#include "kits/m68k/m68k.h"

namespace {

constexpr int profile_report_lines = 20;

// Ties go to the lowest slot; the report consumes the counts it prints.
void print_profile() {
    for (int round = 0; round < profile_report_lines; ++round) {
        interpret_profile_slot* best = nullptr;
        for (interpret_profile_slot& slot : interpret_profile)
            if (slot.instructions > 0 && (!best || slot.instructions > best->instructions)) best = &slot;
        if (!best) return;
        char text[256];
        m68k_disassemble(text, best->address, M68K_CPU_TYPE_68000);
        std::fprintf(stderr, "[profile] %10llu interpreted from $%06X  %s\n",
                     static_cast<unsigned long long>(best->instructions), best->address, text);
        // Without this, the next round would pick the same slot again.
        best->instructions = 0;
    }
}

} // namespace

void print_exec_stats() {
    if (verify_enabled)
        std::fprintf(stderr, "[verify] %llu blocks checked, %llu mismatches\n",
                     static_cast<unsigned long long>(verify_block_total),
                     static_cast<unsigned long long>(verify_mismatch_total));
    // Setting the variable is enough; its value is not looked at.
    if (std::getenv("VT_PROFILE")) print_profile();
    const uint64_t native = cpu_state.native_instruction_total;
    const uint64_t interpreted = cpu_state.interpreted_instruction_total;
    const double total = static_cast<double>(native) + static_cast<double>(interpreted);
    // 750 native and 250 interpreted instructions give 75.00; when nothing ran, the guard gives 0
    // instead of dividing by zero.
    const double share = total > 0 ? static_cast<double>(native) * 100.0 / total : 0.0;
    std::fprintf(stderr,
                 "[exec] native blocks %llu, native instructions %llu, interpreted instructions %llu "
                 "(%.2f%% native), %zu uncovered entry points\n",
                 static_cast<unsigned long long>(cpu_state.native_block_total),
                 static_cast<unsigned long long>(native), static_cast<unsigned long long>(interpreted), share,
                 static_cast<size_t>(missed_entry_count));
}
