// Effective addresses, fixed at compile time by <size, mode> so that each
// handler instantiation carries no mode decoding of its own.
#pragma once

#include "kits/m68k/cpu.h"

namespace m68k_kit {

template <int EA> constexpr bool is_memory_mode = EA != ea_dn&& EA != ea_an&& EA != ea_imm;

// d8(base, Xn): brief extension word, index register whole or sign-extended word.
inline uint32_t indexed(uint32_t base) {
    uint32_t ext = fetch16();
    uint32_t x = cpu.r[ext >> 12];
    if (!(ext & 0x800)) x = sign_extend<2>(x);
    return base + x + sign_extend<1>(ext);
}

// A byte through A7 steps it by 2 so the stack pointer stays even.
template <int SZ> inline uint32_t step_of(uint32_t reg) {
    if constexpr (SZ == 1)
        return reg == 7 ? 2 : 1;
    else
        return SZ;
}

// The address of a memory operand; (An)+ and -(An) update An here.
template <int SZ, int EA> inline uint32_t ea_address(uint32_t reg) {
    if constexpr (EA == ea_ai) {
        return areg(reg);
    } else if constexpr (EA == ea_pi) {
        uint32_t a = areg(reg);
        areg(reg) = a + step_of<SZ>(reg);
        return a;
    } else if constexpr (EA == ea_pd) {
        uint32_t a = areg(reg) - step_of<SZ>(reg);
        areg(reg) = a;
        return a;
    } else if constexpr (EA == ea_di) {
        uint32_t base = areg(reg);
        return base + sign_extend<2>(fetch16());
    } else if constexpr (EA == ea_ix) {
        return indexed(areg(reg));
    } else if constexpr (EA == ea_aw) {
        return sign_extend<2>(fetch16());
    } else if constexpr (EA == ea_al) {
        return fetch32();
    } else if constexpr (EA == ea_pcdi) {
        uint32_t base = cpu.pc;
        return base + sign_extend<2>(fetch16());
    } else if constexpr (EA == ea_pcix) {
        return indexed(cpu.pc);
    } else {
        return 0; // no address: register or immediate operand
    }
}

template <int SZ> inline uint32_t fetch_immediate() {
    if constexpr (SZ == 1)
        return fetch16() & 0xFF;
    else if constexpr (SZ == 2)
        return fetch16();
    else
        return fetch32();
}

// One operand, its address computed once so that it can be read and written
// back (read-modify-write instructions).
template <int SZ, int EA> struct operand {
    uint32_t reg;
    uint32_t where; // memory address, or the value of an immediate

    explicit operand(uint32_t r) : reg(r) {
        if constexpr (EA == ea_imm)
            where = fetch_immediate<SZ>();
        else
            where = ea_address<SZ, EA>(r);
    }

    uint32_t read() const {
        if constexpr (EA == ea_dn)
            return dreg(reg) & size_mask<SZ>;
        else if constexpr (EA == ea_an)
            return areg(reg) & size_mask<SZ>;
        else if constexpr (EA == ea_imm)
            return where;
        else
            return m68k_kit::read<SZ>(where);
    }

    void write(uint32_t v) const {
        if constexpr (EA == ea_dn)
            set_low<SZ>(dreg(reg), v);
        else if constexpr (EA == ea_an)
            areg(reg) = v;
        else if constexpr (EA == ea_imm)
            (void)v;
        else
            m68k_kit::write<SZ>(where, v);
    }
};

template <int SZ, int EA> inline uint32_t ea_read(uint32_t reg) { return operand<SZ, EA>(reg).read(); }

} // namespace m68k_kit
