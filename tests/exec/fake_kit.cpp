/*
 * Implements the m68k_ interface on one global record, so a test can script what an instruction
 * does and inspect what the core asked of the kit. m68k_execute first takes an interrupt that
 * passes the mask, then calls fake_kit_step per instruction until the cycles are used, the
 * timeslice is ended or the CPU stops. fake_kit_reset must run before the first step, because
 * fake_kit_step is empty until then.
 */
#include "fake_kit.h"

#include <cstdio>

fake_kit_cpu fake_kit;
std::function<int()> fake_kit_step;

namespace {

bool supervisor() { return fake_kit.sr & 0x2000; }

} // namespace

void fake_kit_reset() {
    fake_kit = fake_kit_cpu{};
    fake_kit_step = [] {
        fake_kit.pc += 2;
        return 4;
    };
}

void fake_kit_take_interrupt(unsigned level) {
    // Kept before S and the mask change, because the old value is what gets stacked.
    const uint16_t old_sr = fake_kit.sr;
    const uint32_t vector = m68k_read_memory_32(0x60 + 4 * level);
    if (!supervisor()) {
        fake_kit.usp = fake_kit.a[7];
        fake_kit.a[7] = fake_kit.isp;
    }
    // Drops the trace bit and the old mask, then sets S and the new level: 0x2000 at level 2
    // becomes 0x2200.
    fake_kit.sr = static_cast<uint16_t>((old_sr & 0x18FF) | 0x2000 | level << 8);
    fake_kit.a[7] -= 4;
    m68k_write_memory_32(fake_kit.a[7], fake_kit.pc);
    fake_kit.a[7] -= 2;
    m68k_write_memory_16(fake_kit.a[7], old_sr);
    fake_kit.pc = vector;
    fake_kit.stop_state = 0;
    fake_kit.interrupts_taken.push_back(level);
}

void m68k_init() { fake_kit.init_calls += 1; }
void m68k_set_cpu_type(unsigned int cpu_type) { fake_kit.cpu_type = cpu_type; }

int m68k_execute(int cycles) {
    int used = 0;
    fake_kit.execute_requests.push_back(cycles);
    if (fake_kit.irq_level > ((fake_kit.sr >> 8) & 7u)) {
        fake_kit_take_interrupt(fake_kit.irq_level);
        // The request is used up here, so the core must set the level again for another interrupt.
        fake_kit.irq_level = 0;
        used += 44;
    }
    if (fake_kit.stop_state) return cycles;
    // Cleared after the stop check, so an old request cannot end this slice; the loop body runs at
    // least once.
    fake_kit.end_requested = false;
    do {
        used += fake_kit_step();
    } while (used < cycles && !fake_kit.end_requested && !fake_kit.stop_state);
    return used;
}

void m68k_end_timeslice() {
    fake_kit.end_requested = true;
    fake_kit.end_timeslice_calls += 1;
}

unsigned int m68k_get_reg(void*, m68k_register_t reg) {
    if (reg <= M68K_REG_D7) return fake_kit.d[reg];
    if (reg <= M68K_REG_A7) return fake_kit.a[reg - M68K_REG_A0];
    switch (reg) {
    case M68K_REG_PC: return fake_kit.pc;
    case M68K_REG_SR: return fake_kit.sr;
    case M68K_REG_SP: return fake_kit.a[7];
    // The active stack pointer is in a[7]; usp and isp hold a value only while their mode is
    // inactive.
    case M68K_REG_USP: return supervisor() ? fake_kit.usp : fake_kit.a[7];
    case M68K_REG_ISP: return supervisor() ? fake_kit.a[7] : fake_kit.isp;
    default: return 0;
    }
}

void m68k_set_reg(m68k_register_t reg, unsigned int value) {
    fake_kit.set_reg_order.push_back(reg);
    if (reg <= M68K_REG_D7) {
        fake_kit.d[reg] = value;
    } else if (reg <= M68K_REG_A7) {
        fake_kit.a[reg - M68K_REG_A0] = value;
    } else {
        switch (reg) {
        case M68K_REG_PC: fake_kit.pc = value; break;
        case M68K_REG_SR: fake_kit.sr = static_cast<uint16_t>(value & 0xA71F); break; // no stack move
        case M68K_REG_SP: fake_kit.a[7] = value; break;
        case M68K_REG_USP: (supervisor() ? fake_kit.usp : fake_kit.a[7]) = value; break;
        case M68K_REG_ISP: (supervisor() ? fake_kit.a[7] : fake_kit.isp) = value; break;
        default: break;
        }
    }
}

void m68k_set_irq(unsigned int level) {
    fake_kit.irq_level = level;
    fake_kit.irq_levels.push_back(level);
}

// Reads through the disassembler callback like a real disassembler does.
unsigned int m68k_disassemble(char* buffer, unsigned int pc, unsigned int) {
    std::snprintf(buffer, 100, "dc.w    $%04X", m68k_read_disassembler_16(pc));
    return 2;
}

uint32_t m68k_stop_state() { return fake_kit.stop_state; }
void m68k_set_stop_state(uint32_t value) { fake_kit.stop_state = value; }
