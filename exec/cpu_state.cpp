/*
 * Keeps the main 68000's one state record and carries out its memory accesses, status changes,
 * exception entry and reset. Accesses look up a 64 KB page and fall back to the slow paths where
 * the entry is null. The status register lives as separate flag bytes, and a_regs[7] belongs to
 * the current mode, so a mode change must exchange it with other_sp.
 */
#include "exec/cpu_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/slow_paths.h"

cpu_state_record cpu_state;

uint16_t compose_sr() {
    const cpu_state_record& s = cpu_state;
    // Each flag byte must be 0 or 1, or it would spill into neighbouring bits; S set with mask 7
    // gives 0x2700.
    return static_cast<uint16_t>(s.t_flag << 15 | s.s_flag << 13 | s.int_mask << 8 | s.x_flag << 4 |
                                 s.n_flag << 3 | s.z_flag << 2 | s.v_flag << 1 | s.c_flag);
}

uint16_t cpu_read16(uint32_t address) {
    // Wraps to 24 bits and drops bit 0, so the second byte never leaves the page.
    const uint32_t a = address & 0xFFFFFE;
    const uint8_t* page = cpu_state.read_pages[a >> 16];
    if (page) return static_cast<uint16_t>(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]);
    return slow_read16(a);
}

void cpu_write16(uint32_t address, uint16_t value) {
    const uint32_t a = address & 0xFFFFFE;
    uint8_t* page = cpu_state.write_pages[a >> 16];
    if (!page) {
        slow_write16(a, value);
        return;
    }
    page[a & 0xFFFF] = static_cast<uint8_t>(value >> 8);
    page[(a & 0xFFFF) + 1] = static_cast<uint8_t>(value);
}

// Each word has its own page look-up, so a long may straddle two pages.
uint32_t cpu_read32(uint32_t address) {
    const uint32_t high = cpu_read16(address);
    const uint32_t low = cpu_read16(address + 2);
    return high << 16 | low;
}

void cpu_write32(uint32_t address, uint32_t value) {
    cpu_write16(address, static_cast<uint16_t>(value >> 16));
    cpu_write16(address + 2, static_cast<uint16_t>(value));
}

void write_sr(uint16_t value) {
    cpu_state_record& s = cpu_state;
    const uint8_t supervisor = (value >> 13) & 1;
    // Swap only on a real change of S; otherwise the active stack pointer would be lost.
    if (supervisor != s.s_flag) {
        const uint32_t sp = s.a_regs[7];
        s.a_regs[7] = s.other_sp;
        s.other_sp = sp;
        s.s_flag = supervisor;
    }
    s.t_flag = (value >> 15) & 1;
    s.int_mask = (value >> 8) & 7;
    s.x_flag = (value >> 4) & 1;
    s.n_flag = (value >> 3) & 1;
    s.z_flag = (value >> 2) & 1;
    s.v_flag = (value >> 1) & 1;
    s.c_flag = value & 1;
}

// The bus order PC high, PC low, SR, vector high, vector low matches the
// interpreter kit's, which verify mode compares access by access.
void raise_exception(uint32_t vector, uint32_t stacked_pc) {
    cpu_state_record& s = cpu_state;
    // Taken before S and T change, since the handler's return needs the interrupted status.
    const uint16_t old_sr = compose_sr();
    uint32_t base;
    if (s.s_flag == 0) {
        base = s.other_sp;
        s.other_sp = s.a_regs[7];
        s.s_flag = 1;
    } else {
        base = s.a_regs[7];
    }
    s.t_flag = 0;
    cpu_write16(base - 4, static_cast<uint16_t>(stacked_pc >> 16));
    cpu_write16(base - 2, static_cast<uint16_t>(stacked_pc));
    cpu_write16(base - 6, old_sr);
    s.a_regs[7] = base - 6;
    s.pc = cpu_read32(vector * 4);
    s.cycle_count += 34;
}

void cpu_reset() {
    // Clears only d_regs to stopped; the page tables survive, and the vector reads below go
    // through them.
    std::memset(reinterpret_cast<uint8_t*>(&cpu_state) + cpu_register_block_offset, 0,
                cpu_register_block_size);
    cpu_state.s_flag = 1;
    cpu_state.int_mask = 7;
    cpu_state.a_regs[7] = cpu_read32(0);
    cpu_state.pc = cpu_read32(4);
}

void fatal_bad_entry(uint32_t pc) {
    std::fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n", pc);
    std::abort();
}
