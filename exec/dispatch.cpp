#include "exec/dispatch.h"

#include <algorithm>
#include <cstring>

#include "exec/cpu_state.h"
#include "exec/interpreter_bridge.h"
#include "exec/run_statistics.h"
#include "exec/verify_mode.h"
#include "kits/m68k/m68k.h"

namespace {

// Static storage: one slot per even address of the three code areas, so a
// look-up never searches and start-up cannot fail to allocate.
native_routine low_storage[native_low_slots];
native_routine banked_storage[native_banked_slots];
native_routine system_storage[native_system_slots];
uint8_t missed_bits_storage[missed_entry_bits_size];

constexpr int64_t interpreter_chunk_cycles = 100000;

// The routines of the 128 KB from 0x200000 were translated with bank 0
// mapped; under any other bank that code is interpreted.
native_routine native_routine_for(uint32_t pc) {
    if ((pc & 0xFE0000) == 0x200000 && cpu_state.bank_offset != 0) return nullptr;
    native_routine* slot = native_slot_for(pc);
    return slot ? *slot : nullptr;
}

// Autovectored entry; the bus order PC high, PC low, SR, vector high, vector
// low is shared with the exception entry of generated code.
void take_interrupt(int level) {
    cpu_state_record& s = cpu_state;
    s.stopped = 0;
    const uint16_t old_sr = compose_sr();
    write_sr(static_cast<uint16_t>((0x20 | level) << 8 | (old_sr & 0x58FF)));
    s.a_regs[7] -= 4;
    cpu_write32(s.a_regs[7], s.pc);
    s.a_regs[7] -= 2;
    cpu_write16(s.a_regs[7], old_sr);
    s.pc = cpu_read32(0x60 + 4 * static_cast<uint32_t>(level));
    s.cycle_count += 44;
}

void run_native(native_routine routine) {
    const uint64_t before = cpu_state.instruction_count;
    if (verify_enabled)
        verify_native_block(routine);
    else
        routine();
    cpu_state.native_instruction_total += cpu_state.instruction_count - before;
    cpu_state.native_block_total += 1;
}

// Interpreter-only mode: large chunks, not counted in any statistic.
void run_interpreter_chunks() {
    while (cpu_state.cycle_count < cpu_state.cycle_limit && !m68k_is_stopped()) {
        const int64_t span =
            std::min(cpu_state.cycle_limit - cpu_state.cycle_count, interpreter_chunk_cycles);
        cpu_state.cycle_count += m68k_execute(static_cast<int>(span));
    }
}

// Step mode: one instruction per call, so that control returns to native code
// at the first instruction that has a routine.
void run_interpreter_steps() {
    cpu_state_record& s = cpu_state;
    const uint32_t entry = s.pc;
    record_missed_entry(entry);
    const uint64_t before = s.interpreted_instruction_total;
    uint32_t prev = entry;
    if (s.cycle_count < s.cycle_limit) {
        for (;;) {
            if (m68k_is_stopped()) break;
            s.cycle_count += m68k_execute(1);
            s.interpreted_instruction_total += 1;
            const uint32_t p = m68k_get_reg(nullptr, M68K_REG_PC);
            if (native_routine_for(p)) break;
            // The next instruction or a short skip forward is the same stretch.
            if (p < prev || p > prev + 10) record_missed_entry(p);
            if (s.cycle_count >= s.cycle_limit) break;
            prev = p;
        }
    }
    profile_credit(entry, s.interpreted_instruction_total - before);
}

} // namespace

native_routine* native_table_low = low_storage;
native_routine* native_table_banked = banked_storage;
native_routine* native_table_system = system_storage;
int32_t interpreter_only;
int32_t verify_enabled;
uint8_t* missed_entry_bits = missed_bits_storage;

native_routine* native_slot_for(uint32_t address) {
    const uint32_t b = address & 0xFFFFFE;
    if ((b & 0xF00000) == 0) return &native_table_low[b >> 1];
    if (b >= 0x200000 && b <= 0x2FFFFF) return &native_table_banked[(b - 0x200000) >> 1];
    if (b >= 0xC00000 && b <= 0xCFFFFF) return &native_table_system[(b >> 1) & 0xFFFF];
    return nullptr;
}

void exec_init(const native_entry* rows, uint64_t count, int32_t interpreter_only_flag) {
    std::memset(low_storage, 0, sizeof low_storage);
    std::memset(banked_storage, 0, sizeof banked_storage);
    std::memset(system_storage, 0, sizeof system_storage);
    std::memset(missed_bits_storage, 0, sizeof missed_bits_storage);
    interpreter_only = interpreter_only_flag;
    for (uint64_t i = 0; i < count; ++i) {
        native_routine* slot = native_slot_for(rows[i].m68k_address);
        if (slot) *slot = rows[i].routine;
    }
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
}

void set_verify_enabled(int32_t flag) { verify_enabled = flag; }

void run_cpu_until(int64_t limit) {
    cpu_state_record& s = cpu_state;
    s.cycle_limit = limit;
    while (s.cycle_count < s.cycle_limit) {
        const int level = highest_pending_level();
        if (level > s.int_mask) take_interrupt(level);
        if (s.stopped) {
            s.cycle_count = s.cycle_limit;
            return;
        }
        native_routine routine = interpreter_only ? nullptr : native_routine_for(s.pc);
        if (routine) {
            run_native(routine);
            continue;
        }
        cpu_state_to_interpreter();
        if (interpreter_only)
            run_interpreter_chunks();
        else
            run_interpreter_steps();
        cpu_state_from_interpreter();
    }
}

// A newly armed device deadline ends the slice early; a running interpreter
// call stops after its current instruction.
void lower_cycle_limit(int64_t cycle) {
    if (cycle >= cpu_state.cycle_limit) return;
    cpu_state.cycle_limit = cycle;
    if (interpreter_active) m68k_end_timeslice();
}
