// Verify mode: a native block runs with its bus accesses logged, then the
// interpreter replays it from the same registers against the log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/verify_capture.h"

// The block d_regs .. stopped of cpu_state, as one copyable record.
struct cpu_registers {
    uint32_t d_regs[8];
    uint32_t a_regs[8];
    uint32_t other_sp;
    uint32_t pc;
    uint8_t x_flag, n_flag, z_flag, v_flag, c_flag, s_flag, t_flag, int_mask;
    uint8_t stopped;
};
static_assert(offsetof(cpu_registers, stopped) + 1 == cpu_register_block_size);
static_assert(offsetof(cpu_registers, x_flag) ==
              offsetof(cpu_state_record, x_flag) - cpu_register_block_offset);

cpu_registers cpu_registers_snapshot();
void cpu_registers_restore(const cpu_registers& registers);

extern int32_t verify_replay_active;
extern const bus_access* replay_log;
extern uint64_t replay_length;
extern uint64_t replay_position;
extern uint64_t replay_access_total;
extern int32_t replay_diverged;
extern char replay_message[256];
extern bus_access interpreter_accesses[64];
extern uint32_t replay_pcs[48];
extern uint64_t verify_block_total;
extern uint64_t verify_mismatch_total;

void verify_native_block(native_routine routine);
uint16_t replay_fetch16(uint32_t address);
uint32_t replay_check_read(uint32_t address, uint32_t size);
void replay_check_write(uint32_t address, uint32_t size, uint32_t value);
void report_verify_mismatch(uint32_t entry, uint64_t native_instructions, const cpu_registers& native,
                            const cpu_registers& interp, uint64_t replayed);
