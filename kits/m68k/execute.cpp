// The kit's public operations: set-up, the run loop, registers, the interrupt
// input and exception entry.
#include "kits/m68k/cpu.h"
#include "kits/m68k/decode_check.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {

cpu_core cpu;

namespace {

void enter_supervisor() {
    set_s(1);
    cpu.t = 0;
}

// Autovectored interrupt: the vector is read first, then PC and SR are pushed.
void take_interrupt(uint32_t level) {
    uint32_t old_sr = get_sr();
    cpu.stopped = 0;
    uint32_t handler_pc = m68k_read_memory_32((24 + level) * 4);
    enter_supervisor();
    cpu.int_mask = level;
    cpu.r[15] -= 4;
    m68k_write_memory_32(cpu.r[15], cpu.pc);
    cpu.r[15] -= 2;
    m68k_write_memory_16(cpu.r[15], old_sr);
    cpu.pc = handler_pc;
    cpu.remaining -= timing::interrupt;
}

void check_interrupt() {
    uint32_t level = cpu.nmi_latched ? 7 : cpu.irq_level;
    if (cpu.nmi_latched || level > cpu.int_mask) {
        cpu.nmi_latched = 0;
        cpu.irq_level = 0; // taken once until the host sets the level again
        take_interrupt(level);
    }
}

} // namespace

// Bus order: PC high and low (one 32-bit write), SR, then the vector (32-bit read).
void take_exception(uint32_t vector, uint32_t stacked_pc, int cycles) {
    uint32_t old_sr = get_sr();
    enter_supervisor();
    cpu.r[15] -= 4;
    m68k_write_memory_32(cpu.r[15], stacked_pc);
    cpu.r[15] -= 2;
    m68k_write_memory_16(cpu.r[15], old_sr);
    cpu.pc = m68k_read_memory_32(vector * 4);
    cpu.remaining -= cycles;
}

// The whole cost becomes that of the exception, whatever the instruction's.
void privilege_violation(uint32_t opcode) {
    cpu.remaining += base_cycles[opcode];
    take_exception(8, cpu.pc - 2, timing::exception);
}

void end_slice() {
    cpu.budget -= cpu.remaining;
    cpu.remaining = 0;
}

} // namespace m68k_kit

using namespace m68k_kit;

void m68k_init() {
    ensure_decode_table();
    cpu = {};
    cpu.s = 1;
    cpu.int_mask = 7;
}

// Only the plain 68000 exists in this kit.
void m68k_set_cpu_type(unsigned int) {}

int m68k_execute(int cycles) {
    cpu.budget = cycles;
    cpu.remaining = cycles;
    check_interrupt();
    if (cpu.stopped) return cycles; // a stopped CPU idles through the whole call
    do {
        uint32_t op = fetch16();
        cpu.remaining -= base_cycles[op];
        handlers[op](op);
    } while (cpu.remaining > 0);
    return cpu.budget - cpu.remaining;
}

void m68k_end_timeslice() { end_slice(); }

unsigned int m68k_get_reg(void*, m68k_register_t reg) {
    switch (reg) {
    case M68K_REG_PC: return cpu.pc;
    case M68K_REG_SR: return get_sr();
    case M68K_REG_SP: return cpu.r[15];
    case M68K_REG_USP: return cpu.s ? cpu.other_sp : cpu.r[15];
    case M68K_REG_ISP: return cpu.s ? cpu.r[15] : cpu.other_sp;
    default: return reg >= M68K_REG_D0 && reg <= M68K_REG_A7 ? cpu.r[reg] : 0;
    }
}

void m68k_set_reg(m68k_register_t reg, unsigned int value) {
    switch (reg) {
    case M68K_REG_PC: cpu.pc = value; break;
    case M68K_REG_SR:
        // Flags, mask and S only: no stack pointer moves, no interrupt is taken.
        cpu.t = (value >> 15) & 1;
        cpu.s = (value >> 13) & 1;
        cpu.int_mask = (value >> 8) & 7;
        set_ccr(value);
        break;
    case M68K_REG_SP: cpu.r[15] = value; break;
    case M68K_REG_USP: (cpu.s ? cpu.other_sp : cpu.r[15]) = value; break;
    case M68K_REG_ISP: (cpu.s ? cpu.r[15] : cpu.other_sp) = value; break;
    default:
        if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7) cpu.r[reg] = value;
        break;
    }
}

void m68k_set_irq(unsigned int level) {
    level &= 7;
    if (level == 7 && cpu.irq_level != 7) cpu.nmi_latched = 1;
    cpu.irq_level = level;
}

uint32_t m68k_stop_state() { return cpu.stopped; }

void m68k_set_stop_state(uint32_t value) { cpu.stopped = value; }
