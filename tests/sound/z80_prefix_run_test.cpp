// Long runs of DD / FD prefixes: one step, a small stack, the same costs as a
// short run.
#include "tests/sound_z80/z80_test_machine.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <vector>

namespace {

// Smaller than the host's usual stack, far smaller than one frame per prefix needs.
constexpr size_t small_stack = 256 * 1024;

struct step_job {
    z80_test_machine* machine;
    int steps;
};

void* run_steps(void* argument) {
    auto* job = static_cast<step_job*>(argument);
    for (int k = 0; k < job->steps; ++k) zcpu_run_instruction(job->machine->cpu);
    return nullptr;
}

// Runs the steps on a thread with a small stack; false when the thread cannot start.
bool run_on_small_stack(z80_test_machine& m, int steps) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, small_stack);
    step_job job{&m, steps};
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, run_steps, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
}

TEST(z80_prefix_run, sixty_thousand_prefixes_run_in_one_step_on_a_small_stack) {
    const struct {
        const char* name;
        uint8_t run_byte;
        uint8_t last_prefix;
        uint16_t ix, iy;
    } cases[] = {
        {"DD run, LD IX,nn", 0xDD, 0xDD, 0x1234, 0},
        {"DD run ending in FD, LD IY,nn", 0xDD, 0xFD, 0, 0x1234},
        {"FD run ending in DD, LD IX,nn", 0xFD, 0xDD, 0x1234, 0},
    };
    constexpr int prefixes = 60000;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        z80_machine_reset(m);
        for (int i = 0; i < prefixes - 1; ++i) m.memory[i] = k.run_byte;
        m.memory[prefixes - 1] = k.last_prefix;
        z80_machine_load(m, prefixes, {0x21, 0x34, 0x12}); // LD XY,0x1234
        m.cpu.r = 0x80;
        ASSERT_TRUE(run_on_small_stack(m, 1));
        EXPECT_EQ(m.cpu.pc, prefixes + 3);
        EXPECT_EQ(m.cpu.ix, k.ix);
        EXPECT_EQ(m.cpu.iy, k.iy);
        // Every prefix but the last costs 4 T-states and one refresh step.
        EXPECT_EQ(m.cpu.cycles, 4u * (prefixes - 1) + 14);
        EXPECT_EQ(m.cpu.r, 0x80 | ((prefixes + 1) & 0x7F));
    }
}

TEST(z80_prefix_run, refresh_register_written_inside_a_prefix_run) {
    // LD R,A and LD A,R behind prefixes: the refresh steps of the extra
    // prefixes are taken back after the instruction, as with a single prefix.
    const struct {
        const char* name;
        std::vector<uint8_t> program;
        uint8_t a_before, r_before;
        uint8_t a_after, r_after;
        uint32_t cycles;
    } cases[] = {
        {"DD ED 4F", {0xDD, 0xED, 0x4F}, 0x85, 0x00, 0x85, 0x84, 13},
        {"DD DD ED 4F", {0xDD, 0xDD, 0xED, 0x4F}, 0x85, 0x00, 0x85, 0x83, 17},
        {"FD DD FD ED 4F", {0xFD, 0xDD, 0xFD, 0xED, 0x4F}, 0x05, 0x00, 0x05, 0x02, 21},
        {"DD DD ED 5F", {0xDD, 0xDD, 0xED, 0x5F}, 0x00, 0x10, 0x16, 0x14, 17},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        z80_test_machine m;
        z80_machine_reset(m);
        std::copy(k.program.begin(), k.program.end(), m.memory.begin());
        m.cpu.a = k.a_before;
        m.cpu.r = k.r_before;
        zcpu_run_instruction(m.cpu);
        EXPECT_EQ(m.cpu.a, k.a_after);
        EXPECT_EQ(m.cpu.r, k.r_after);
        EXPECT_EQ(m.cpu.cycles, k.cycles);
        EXPECT_EQ(m.cpu.pc, k.program.size());
    }
}

TEST(z80_prefix_run, address_space_full_of_prefixes_ends_each_step_and_time_goes_on) {
    z80_test_machine m;
    z80_machine_reset(m);
    for (auto& byte : m.memory) byte = 0xDD;
    m.cpu.pc = 0x1000;
    m.cpu.r = 0x05;
    ASSERT_TRUE(run_on_small_stack(m, 3));
    // 65,536 prefixes per step, each a 4-T-state no-operation with one refresh step.
    EXPECT_EQ(m.cpu.cycles, 3u * 4 * 65536);
    EXPECT_EQ(m.cpu.pc, 0x1000);
    EXPECT_EQ(m.cpu.r, 0x05);
    EXPECT_EQ(m.cpu.ix, 0);
    EXPECT_TRUE(m.writes.empty());
}

} // namespace
