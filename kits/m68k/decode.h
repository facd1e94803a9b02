// Building the 65,536-entry decode table: each registration names a bit
// pattern, the legal addressing modes, the handler, the cycle cost and the
// disassembly form together.
#pragma once

#include <cstdint>
#include <utility>

#include "kits/m68k/cpu.h"

namespace m68k_kit {

// How the disassembler lays out an instruction's operands.
enum class dasm_form : uint8_t {
    none,         // nop
    ea,           // clr.w <ea>
    ea_dn,        // add.w <ea>, Dn        (Dn in bits 9-11)
    dn_ea,        // add.w Dn, <ea>
    ea_an,        // adda.w <ea>, An
    imm_ea,       // addi.w #imm, <ea>
    quick_ea,     // addq.w #q, <ea>       (q in bits 9-11, 0 means 8)
    move,         // move.w <ea>, <ea>
    moveq,        // moveq #d8, Dn
    branch,       // bcc target            (8-bit displacement, 0: a word follows)
    dbcc,         // dbcc Dn, target
    shift_imm,    // lsl.w #q, Dn
    shift_reg,    // lsl.w Dx, Dy
    bit_dyn,      // btst Dn, <ea>
    bit_imm,      // btst #n, <ea>
    movem_to_mem, // movem.w list, <ea>
    movem_to_reg, // movem.w <ea>, list
    movep_to_reg, // movep.w d16(Ay), Dx
    movep_to_mem, // movep.w Dx, d16(Ay)
    rr_data,      // abcd Dy, Dx
    rr_predec,    // abcd -(Ay), -(Ax)
    cmpm,         // cmpm.w (Ay)+, (Ax)+
    exg_dd,       // exg Dx, Dy
    exg_aa,       // exg Ax, Ay
    exg_da,       // exg Dx, Ay
    trap,         // trap #v
    link,         // link An, #d16
    an,           // unlk An
    an_usp,       // move An, USP
    usp_an,       // move USP, An
    imm16,        // stop #imm
    imm_ccr,      // andi #imm, CCR
    imm_sr,       // andi #imm, SR
    ea_ccr,       // move <ea>, CCR
    ea_sr,        // move <ea>, SR
    sr_ea,        // move SR, <ea>
    dn,           // swap Dn
    word_ea_dn,   // chk.w <ea>, Dn / divu.w <ea>, Dn (word source)
    data_word,    // dc.w $xxxx (no instruction)
};

struct dasm_entry {
    const char* name;
    dasm_form form;
    uint8_t size; // 0: no size suffix
};

extern dasm_entry dasm_table[65536];

// Sets of legal addressing modes, one bit per ea_mode.
constexpr uint32_t mode_bit(int m) { return 1u << m; }
constexpr uint32_t modes_all = (1u << ea_count) - 1;
constexpr uint32_t modes_data = modes_all & ~mode_bit(ea_an);
constexpr uint32_t modes_alterable = modes_all & ~(mode_bit(ea_pcdi) | mode_bit(ea_pcix) | mode_bit(ea_imm));
constexpr uint32_t modes_data_alterable = modes_alterable & ~mode_bit(ea_an);
constexpr uint32_t modes_memory_alterable = modes_data_alterable & ~mode_bit(ea_dn);
constexpr uint32_t modes_control = mode_bit(ea_ai) | mode_bit(ea_di) | mode_bit(ea_ix) | mode_bit(ea_aw) |
                                   mode_bit(ea_al) | mode_bit(ea_pcdi) | mode_bit(ea_pcix);
constexpr uint32_t modes_control_alterable = modes_control & ~(mode_bit(ea_pcdi) | mode_bit(ea_pcix));

// The mode of the 6-bit mode/register field, or -1 for an unused encoding.
int ea_mode_of(uint32_t field);

// Calls fn(opcode) for every opcode matching a pattern of 16 characters
// ('0' and '1' fixed, any other character free; spaces ignored).
template <class Fn> void each_opcode(const char* pattern, Fn fn) {
    uint32_t fixed_mask = 0, fixed_bits = 0;
    int bit = 15;
    for (const char* p = pattern; *p; ++p) {
        if (*p == ' ') continue;
        if (*p == '0' || *p == '1') {
            fixed_mask |= 1u << bit;
            if (*p == '1') fixed_bits |= 1u << bit;
        }
        --bit;
    }
    for (uint32_t op = 0; op < 0x10000; ++op)
        if ((op & fixed_mask) == fixed_bits) fn(op);
}

void install(uint32_t opcode, handler h, int cycles, const char* name, dasm_form form, int size);

// Picking a template instantiation at registration time: the lambdas are
// []<int S, int E>() { return &op<S, E>; } and the like.
template <class F, int... E> handler pick_mode_impl(int mode, F f, std::integer_sequence<int, E...>) {
    handler table[] = {f.template operator()<E>()...};
    return table[mode];
}

template <class F> handler pick_mode(int mode, F f) {
    return pick_mode_impl(mode, f, std::make_integer_sequence<int, ea_count>{});
}

template <int S, class F> struct with_size {
    F f;
    template <int E> handler operator()() const { return f.template operator()<S, E>(); }
};

template <class F> handler pick_size_mode(int size, int mode, F f) {
    switch (size) {
    case 1: return pick_mode(mode, with_size<1, F>{f});
    case 2: return pick_mode(mode, with_size<2, F>{f});
    default: return pick_mode(mode, with_size<4, F>{f});
    }
}

// Size field of bits 6-7 (00 byte, 01 word, 10 long); 0 for 11.
inline int size_of_bits67(uint32_t op) {
    switch ((op >> 6) & 3) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
    }
}

inline const char* size_name(int size) { return size == 1 ? "b" : size == 2 ? "w" : "l"; }

// Registration of each instruction group (one file each).
void register_move();
void register_arith();
void register_logic();
void register_shift();
void register_bit();
void register_bcd();
void register_flow();
void register_system();
void register_misc();

} // namespace m68k_kit
