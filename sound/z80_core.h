// The sound CPU: a Z80 core that knows nothing of the machine around it. Every
// memory and port access goes through the four callbacks of its record; the
// owner installs them after every reset and steps the core one instruction at
// a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct zcpu_state {
    uint8_t (*mem_read)(void* context, uint16_t address);
    void (*mem_write)(void* context, uint16_t address, uint8_t value);
    // The port callbacks get the record itself and only the low byte of the
    // port address; the owner rebuilds the high byte from the registers.
    uint8_t (*port_read)(zcpu_state& cpu, uint8_t port);
    void (*port_write)(zcpu_state& cpu, uint8_t port, uint8_t value);
    void* context;   // handed to mem_read and mem_write unchanged
    uint32_t cycles; // T-states; wraps, so users take differences
    uint16_t pc;
    uint16_t sp;
    uint16_t ix;
    uint16_t iy;
    uint16_t wz; // internal address register; seen only through BIT n,(HL)
    uint8_t a, b, c, d, e, h, l;
    uint8_t a_alt, b_alt, c_alt, d_alt, e_alt, h_alt, l_alt;
    uint8_t f_alt; // a standard F byte
    uint8_t i;
    uint8_t r;
    // The main flags, F with its bit order reversed; no F byte is kept.
    uint8_t flag_s : 1, flag_z : 1, flag_y : 1, flag_h : 1, flag_x : 1, flag_pv : 1, flag_n : 1, flag_c : 1;
    uint8_t ei_delay; // 1 after EI until the next interrupt check
    uint8_t irq_mode; // 0, 1 or 2
    uint8_t irq_data; // the byte on the data bus during an interrupt acknowledge
    uint8_t iff1 : 1, iff2 : 1, halted : 1, irq_line : 1, nmi_pending : 1;
};

static_assert(offsetof(zcpu_state, cycles) == 5 * sizeof(void*));
static_assert(offsetof(zcpu_state, pc) == offsetof(zcpu_state, cycles) + 4);
static_assert(offsetof(zcpu_state, wz) == offsetof(zcpu_state, pc) + 8);
static_assert(offsetof(zcpu_state, a) == offsetof(zcpu_state, wz) + 2);
static_assert(offsetof(zcpu_state, l) == offsetof(zcpu_state, a) + 6);
static_assert(offsetof(zcpu_state, a_alt) == offsetof(zcpu_state, a) + 7);
static_assert(offsetof(zcpu_state, f_alt) == offsetof(zcpu_state, a) + 14);
static_assert(offsetof(zcpu_state, r) == offsetof(zcpu_state, a) + 16);
// The flag bits take the byte after r, the interrupt bits the byte after irq_data.
static_assert(offsetof(zcpu_state, ei_delay) == offsetof(zcpu_state, r) + 2);
static_assert(offsetof(zcpu_state, irq_data) == offsetof(zcpu_state, ei_delay) + 2);

// Clears the record, the callbacks and context included.
void zcpu_reset(zcpu_state& cpu);
// Runs one instruction (or one halted step), then the interrupt check.
void zcpu_run_instruction(zcpu_state& cpu);
// Latches an NMI; the caller raises it once per rising edge of its line.
void zcpu_raise_nmi(zcpu_state& cpu);

// A halted step that nothing ends (no NMI latched, no EI still pending, no
// maskable interrupt taken) is a NOP that fetches nothing: it moves only the
// clock and the refresh counter, so any number of them can be taken at once.
inline bool zcpu_halt_holds(const zcpu_state& cpu) {
    return cpu.halted && !cpu.ei_delay && !cpu.nmi_pending && !(cpu.iff1 && cpu.irq_line);
}
constexpr uint32_t zcpu_halted_step_cycles = 4;
// Takes `steps` halted steps while zcpu_halt_holds; the same end state as
// that many calls of zcpu_run_instruction.
inline void zcpu_run_halted_steps(zcpu_state& cpu, uint64_t steps) {
    cpu.cycles += uint32_t(steps * zcpu_halted_step_cycles);
    cpu.r = uint8_t((cpu.r & 0x80) | ((cpu.r + steps) & 0x7F));
}
