// A small 68000 machine for the kit's focused tests: code at 0x1000, the
// supervisor stack at 0x8000, handler addresses in the vector table.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "kits/m68k/m68k.h"
#include "tests/kits_m68k/test_bus.h"

constexpr uint32_t code_base = 0x1000;
constexpr uint32_t stack_top = 0x8000;

// Each vector n points at 0x4000 + 0x10 * n, where a NOP waits.
constexpr uint32_t handler_of(uint32_t vector) { return 0x4000 + 0x10 * vector; }

class kit_test : public testing::Test {
  protected:
    void SetUp() override {
        bus_log_stop();
        bus_set_hook(nullptr);
        bus_clear();
        for (uint32_t v = 0; v < 64; ++v) {
            bus_poke32(v * 4, handler_of(v));
            bus_poke16(handler_of(v), 0x4E71); // NOP
        }
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
        m68k_set_reg(M68K_REG_SR, 0x2700);
        m68k_set_reg(M68K_REG_A7, stack_top);
        m68k_set_reg(M68K_REG_USP, 0x6000);
        m68k_set_reg(M68K_REG_PC, code_base);
    }
    void TearDown() override {
        bus_log_stop();
        bus_set_hook(nullptr);
    }

    // Writes instruction words at code_base (or `at`).
    static void program(std::initializer_list<uint16_t> words, uint32_t at = code_base) {
        for (uint16_t w : words) {
            bus_poke16(at, w);
            at += 2;
        }
    }

    static uint32_t reg(m68k_register_t r) { return m68k_get_reg(nullptr, r); }
    static uint32_t pc() { return reg(M68K_REG_PC); }
    static uint32_t sr() { return reg(M68K_REG_SR); }

    // The data accesses of the log (no fetches, no disassembler reads).
    static std::vector<bus_event> data_events() {
        std::vector<bus_event> out;
        for (const bus_event& e : bus_log())
            if (e.kind != bus_kind::fetch16 && e.kind != bus_kind::fetch32 && e.kind != bus_kind::dasm16 &&
                e.kind != bus_kind::dasm32)
                out.push_back(e);
        return out;
    }
};

inline bool operator==(const bus_event& a, const bus_event& b) {
    return a.kind == b.kind && a.address == b.address && a.value == b.value;
}

inline std::ostream& operator<<(std::ostream& os, const bus_event& e) {
    static const char* const names[] = {"read8",   "read16",  "read32",  "write8", "write16",
                                        "write32", "fetch16", "fetch32", "dasm16", "dasm32"};
    return os << names[static_cast<int>(e.kind)] << "(" << std::hex << e.address << ", " << e.value
              << std::dec << ")";
}
