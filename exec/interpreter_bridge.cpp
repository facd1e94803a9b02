#include "exec/interpreter_bridge.h"

#include "exec/cpu_state.h"
#include "kits/m68k/m68k.h"

int32_t interpreter_active;

int highest_pending_level() {
    const uint8_t pending = cpu_state.pending_interrupts;
    if (pending & 4) return 3;
    if (pending & 2) return 2;
    if (pending & 1) return 1;
    return 0;
}

void m68k_clear_stopped() { m68k_set_stop_state(0); }
void m68k_set_stopped() { m68k_set_stop_state(1); }
int m68k_is_stopped() { return m68k_stop_state() != 0 ? 1 : 0; }

// SR goes first: which stored stack pointer USP and ISP name depends on S.
void cpu_state_to_interpreter() {
    cpu_state_record& s = cpu_state;
    m68k_set_reg(M68K_REG_SR, compose_sr());
    for (int i = 0; i < 8; ++i) m68k_set_reg(static_cast<m68k_register_t>(M68K_REG_D0 + i), s.d_regs[i]);
    for (int i = 0; i < 8; ++i) m68k_set_reg(static_cast<m68k_register_t>(M68K_REG_A0 + i), s.a_regs[i]);
    m68k_set_reg(s.s_flag ? M68K_REG_USP : M68K_REG_ISP, s.other_sp);
    m68k_set_reg(M68K_REG_PC, s.pc);
    if (s.stopped)
        m68k_set_stopped();
    else
        m68k_clear_stopped();
    interpreter_active = 1;
    m68k_set_irq(static_cast<unsigned>(highest_pending_level()));
}

// The kit's A7 already belongs to its S, so the SR is split without a swap.
void cpu_state_from_interpreter() {
    cpu_state_record& s = cpu_state;
    interpreter_active = 0;
    const unsigned sr = m68k_get_reg(nullptr, M68K_REG_SR);
    s.t_flag = (sr >> 15) & 1;
    s.s_flag = (sr >> 13) & 1;
    s.int_mask = (sr >> 8) & 7;
    s.x_flag = (sr >> 4) & 1;
    s.n_flag = (sr >> 3) & 1;
    s.z_flag = (sr >> 2) & 1;
    s.v_flag = (sr >> 1) & 1;
    s.c_flag = sr & 1;
    for (int i = 0; i < 8; ++i)
        s.d_regs[i] = m68k_get_reg(nullptr, static_cast<m68k_register_t>(M68K_REG_D0 + i));
    for (int i = 0; i < 8; ++i)
        s.a_regs[i] = m68k_get_reg(nullptr, static_cast<m68k_register_t>(M68K_REG_A0 + i));
    s.other_sp = m68k_get_reg(nullptr, s.s_flag ? M68K_REG_USP : M68K_REG_ISP);
    s.pc = m68k_get_reg(nullptr, M68K_REG_PC);
    s.stopped = static_cast<uint8_t>(m68k_is_stopped());
}

// An acknowledge may run inside an interpreted write; the kit then sees the
// new highest level before its next instruction.
void sync_interpreter_irq() {
    if (interpreter_active) m68k_set_irq(static_cast<unsigned>(highest_pending_level()));
}
