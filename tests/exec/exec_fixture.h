// Shared set-up of the execution-core tests: a patterned cartridge mapped
// through the real memory map, recording devices, and native routines
// written in C++ the way generated code behaves (they update cpu_state and
// use the page tables with the slow paths for null pages).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "../machine/recording_devices.h"
#include "../machine/test_cart.h"
#include "exec/cpu_state.h"
#include "exec/dispatch.h"
#include "exec/interpreter_bridge.h"
#include "exec/run_statistics.h"
#include "exec/verify_mode.h"
#include "tests/common/file_bytes.h"

// Native routines are plain functions; these trampolines let a test give
// each one a body.
inline std::function<void()> routine_bodies[8];
template <int N> void routine() { routine_bodies[N](); }

inline void reset_exec_state() {
    cpu_state = {};
    verify_capture_active = 0;
    verify_replay_active = 0;
    interpreter_active = 0;
    verify_enabled = 0;
    verify_block_total = 0;
    verify_mismatch_total = 0;
    replay_diverged = 0;
    missed_entry_count = 0;
    std::memset(interpret_profile, 0, sizeof(interpret_profile_slot) * interpret_profile_slots);
    std::memset(work_ram, 0, sizeof work_ram);
    std::memset(backup_ram, 0, sizeof backup_ram);
    for (auto& body : routine_bodies) body = nullptr;
    reset_recording_devices();
}

// The 68000's 32-bit vector n, written into whatever page 0 shows now (the
// vector page or the program image).
inline void set_vector(test_cart&, uint32_t n, uint32_t address) {
    uint8_t* bytes = cpu_state.read_pages[0];
    bytes[n * 4] = static_cast<uint8_t>(address >> 24);
    bytes[n * 4 + 1] = static_cast<uint8_t>(address >> 16);
    bytes[n * 4 + 2] = static_cast<uint8_t>(address >> 8);
    bytes[n * 4 + 3] = static_cast<uint8_t>(address);
}

// One native instruction's bookkeeping, as generated code writes it back.
inline void native_count(uint64_t instructions, int64_t cycles) {
    cpu_state.instruction_count += instructions;
    cpu_state.cycle_count += cycles;
}

// A flat 68000 program image: all of it at 0 in the cartridge, and its
// vectors in the system ROM too, so it runs from reset either way.
inline void load_program_image(test_cart& cart, const std::vector<uint8_t>& image) {
    std::copy(image.begin(), image.end(), cart.program.begin());
    std::copy(image.begin(), image.begin() + 128, cart.system_rom.begin());
}

// The video controller's interrupt acknowledge: the bits written clear the
// pending levels, and the interpreter sees the change at once.
inline void acknowledge_interrupts_on_video_write() {
    on_video_reg_write = [](uint32_t address, uint16_t value) {
        if (address != 0x3C000C) return;
        cpu_state.pending_interrupts &= static_cast<uint8_t>(~value);
        sync_interpreter_irq();
    };
}

// A big-endian long in a copy of memory.
inline uint32_t ram_long(const std::vector<uint8_t>& bytes, uint32_t offset) {
    return static_cast<uint32_t>(bytes[offset] << 24 | bytes[offset + 1] << 16 | bytes[offset + 2] << 8 |
                                 bytes[offset + 3]);
}

// Each data and address register by name, then the whole block: pc, flags,
// the other stack pointer and the stopped state.
inline void expect_same_registers(const cpu_registers& expected, const cpu_registers& actual,
                                  const char* label) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(actual.d_regs[i], expected.d_regs[i]) << label << " D" << i;
        EXPECT_EQ(actual.a_regs[i], expected.a_regs[i]) << label << " A" << i;
    }
    EXPECT_EQ(std::memcmp(&actual, &expected, cpu_register_block_size), 0)
        << label << ": pc, flags, other SP or stopped";
}

class exec_test : public ::testing::Test {
  protected:
    test_cart cart;
    void SetUp() override {
        reset_exec_state();
        memory_map_init(cart.config());
        init_routines({});
    }
    void init_routines(std::vector<native_entry> rows, int32_t interpreter_only_flag = 0) {
        exec_init(rows.data(), rows.size(), interpreter_only_flag);
    }
};
