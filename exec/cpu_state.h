// The main 68000's state, shared by the generated routines, the dispatcher,
// the interpreter bridge and the devices. One record at a fixed address.
#pragma once

#include <cstddef>
#include <cstdint>

struct cpu_state_record {
    uint64_t native_instruction_total;      // statistics only
    uint64_t interpreted_instruction_total; // statistics only
    uint64_t native_block_total;            // statistics only
    uint8_t pending_interrupts;             // bit 0 level 1, bit 1 level 2, bit 2 level 3
    uint64_t instruction_count;
    int64_t cycle_limit;
    int64_t cycle_count;
    uint32_t d_regs[8];
    uint32_t a_regs[8]; // a_regs[7] is the active stack pointer
    uint32_t other_sp;  // the inactive stack pointer
    uint32_t pc;
    uint8_t x_flag;
    uint8_t n_flag;
    uint8_t z_flag;
    uint8_t v_flag;
    uint8_t c_flag;
    uint8_t s_flag;
    uint8_t t_flag;
    uint8_t int_mask;
    uint8_t stopped;
    uint32_t bank_offset; // bank number << 20
    uint8_t* write_pages[256];
    uint8_t* read_pages[256];
};

// d_regs .. stopped is cleared and copied as one block; N Z V C are stored with
// one 32-bit store and V C with one 16-bit store by generated code.
static_assert(offsetof(cpu_state_record, a_regs) == offsetof(cpu_state_record, d_regs) + 32);
static_assert(offsetof(cpu_state_record, other_sp) == offsetof(cpu_state_record, a_regs) + 32);
static_assert(offsetof(cpu_state_record, pc) == offsetof(cpu_state_record, other_sp) + 4);
static_assert(offsetof(cpu_state_record, x_flag) == offsetof(cpu_state_record, pc) + 4);
static_assert(offsetof(cpu_state_record, n_flag) == offsetof(cpu_state_record, x_flag) + 1);
static_assert(offsetof(cpu_state_record, z_flag) == offsetof(cpu_state_record, x_flag) + 2);
static_assert(offsetof(cpu_state_record, v_flag) == offsetof(cpu_state_record, x_flag) + 3);
static_assert(offsetof(cpu_state_record, c_flag) == offsetof(cpu_state_record, x_flag) + 4);
static_assert(offsetof(cpu_state_record, s_flag) == offsetof(cpu_state_record, x_flag) + 5);
static_assert(offsetof(cpu_state_record, t_flag) == offsetof(cpu_state_record, x_flag) + 6);
static_assert(offsetof(cpu_state_record, int_mask) == offsetof(cpu_state_record, x_flag) + 7);
static_assert(offsetof(cpu_state_record, stopped) == offsetof(cpu_state_record, x_flag) + 8);

// The block that cpu_reset clears and verify mode snapshots.
constexpr size_t cpu_register_block_offset = offsetof(cpu_state_record, d_regs);
constexpr size_t cpu_register_block_size =
    offsetof(cpu_state_record, stopped) + 1 - offsetof(cpu_state_record, d_regs);

extern cpu_state_record cpu_state;

// SR composed from the flag bytes: T S mask X N Z V C.
uint16_t compose_sr();

void raise_exception(uint32_t vector, uint32_t stacked_pc);
void write_sr(uint16_t value);
void cpu_reset();
uint32_t cpu_read32(uint32_t address);
void cpu_write32(uint32_t address, uint32_t value);
[[noreturn]] void fatal_bad_entry(uint32_t pc);

// 16-bit bus access through the page tables, falling back to the slow paths.
uint16_t cpu_read16(uint32_t address);
void cpu_write16(uint32_t address, uint16_t value);
