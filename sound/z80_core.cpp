// The Z80 step: reset, one instruction or halted step, and the interrupt
// check that follows every step.
#include "sound/z80_access.h"

void zcpu_reset(zcpu_state& cpu) {
    cpu = zcpu_state{};
    cpu.sp = 0xFFFF;
    cpu.a = 0xFF;
    zcpu_split_f(cpu, 0xFF);
}

void zcpu_raise_nmi(zcpu_state& cpu) { cpu.nmi_pending = 1; }

void zcpu_run_instruction(zcpu_state& cpu) {
    // A halted CPU executes NOPs without fetching; pc stays after the HALT.
    uint8_t opcode = 0x00;
    if (!cpu.halted) opcode = zcpu_fetch8(cpu);
    zcpu_exec_main(cpu, opcode);
    zcpu_take_interrupts(cpu);
}

void zcpu_take_interrupts(zcpu_state& cpu) {
    // The instruction after EI always runs before any interrupt, NMI included.
    if (cpu.ei_delay) {
        if (--cpu.ei_delay == 0) cpu.iff1 = cpu.iff2 = 1;
        return;
    }
    if (cpu.nmi_pending) {
        cpu.iff1 = 0;
        cpu.halted = 0;
        cpu.nmi_pending = 0;
        zcpu_step_r(cpu);
        zcpu_call_to(cpu, 0x0066);
        cpu.cycles += 11;
        return;
    }
    if (!(cpu.iff1 && cpu.irq_line)) return;
    cpu.iff1 = cpu.iff2 = 0;
    cpu.halted = 0;
    cpu.irq_line = 0;
    zcpu_step_r(cpu);
    switch (cpu.irq_mode) {
    case 1:
        cpu.cycles += 13;
        zcpu_call_to(cpu, 0x0038);
        break;
    case 2: {
        cpu.cycles += 19;
        uint16_t vector = zcpu_read16(cpu, uint16_t(cpu.i << 8 | cpu.irq_data));
        zcpu_call_to(cpu, vector);
        break;
    }
    default:
        // Mode 0: the device's byte runs as an opcode; nothing is fetched for it.
        cpu.cycles += 11;
        zcpu_exec_main(cpu, cpu.irq_data);
        break;
    }
}
