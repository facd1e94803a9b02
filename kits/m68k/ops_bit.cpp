// BTST, BCHG, BCLR, BSET with a register or an immediate bit number, and MOVEP.
#include "kits/m68k/decode.h"
#include "kits/m68k/ea.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

using timing::bit_op;

// On a data register the bit number is taken mod 32 (a long), in memory mod 8
// (a byte). Changing a bit of 16-31 in a register costs 2 more.
template <bit_op K, bool IMMEDIATE, int EA> void op_bit(uint32_t op) {
    uint32_t bit = IMMEDIATE ? fetch16() : dreg((op >> 9) & 7);
    constexpr int SZ = EA == ea_dn ? 4 : 1;
    bit &= SZ * 8 - 1;
    if constexpr (EA == ea_dn && K != bit_op::tst) {
        if (bit >= 16) cpu.remaining -= timing::bit_high_register;
    }
    operand<SZ, EA> dst(op & 7);
    uint32_t v = dst.read();
    uint32_t m = 1u << bit;
    cpu.z = (v & m) == 0;
    if constexpr (K == bit_op::chg)
        dst.write(v ^ m);
    else if constexpr (K == bit_op::clr)
        dst.write(v & ~m);
    else if constexpr (K == bit_op::set)
        dst.write(v | m);
}

// MOVEP: alternate bytes from d16(Ay), high byte first.
template <bool TO_REG, int SZ> void op_movep(uint32_t op) {
    uint32_t base = areg(op & 7);
    uint32_t a = base + sign_extend<2>(fetch16());
    uint32_t& d = dreg((op >> 9) & 7);
    if constexpr (TO_REG) {
        uint32_t v = 0;
        for (int i = 0; i < SZ; ++i) v = v << 8 | read<1>(a + 2 * i);
        set_low<SZ>(d, v);
    } else {
        for (int i = 0; i < SZ; ++i) write<1>(a + 2 * i, d >> (8 * (SZ - 1 - i)));
    }
}

const char* const bit_names[4] = {"btst", "bchg", "bclr", "bset"};

template <bit_op K> void register_bit_op() {
    int type = static_cast<int>(K);
    // Dynamic: 0000 rrr1 tt <ea>; BTST may read any data mode, the others alter.
    each_opcode("0000 ---1 ---- ----", [type](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        uint32_t legal = K == bit_op::tst ? modes_data : modes_data_alterable;
        if (static_cast<int>((op >> 6) & 3) != type || mode < 0 || !(legal & mode_bit(mode))) return;
        install(op, pick_mode(mode, []<int E>() { return &op_bit<K, false, E>; }),
                timing::bit_dynamic(K, mode), bit_names[type], dasm_form::bit_dyn, 0);
    });
    // Static: 0000 1000 tt <ea> + bit number word; no immediate operand.
    each_opcode("0000 1000 ---- ----", [type](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        uint32_t legal = K == bit_op::tst ? modes_data & ~mode_bit(ea_imm) : modes_data_alterable;
        if (static_cast<int>((op >> 6) & 3) != type || mode < 0 || !(legal & mode_bit(mode))) return;
        install(op, pick_mode(mode, []<int E>() { return &op_bit<K, true, E>; }), timing::bit_static(K, mode),
                bit_names[type], dasm_form::bit_imm, 0);
    });
}

} // namespace

void register_bit() {
    register_bit_op<bit_op::tst>();
    register_bit_op<bit_op::chg>();
    register_bit_op<bit_op::clr>();
    register_bit_op<bit_op::set>();
    // MOVEP takes the An mode of the dynamic bit space: 0000 rrr1 oo00 1rrr.
    each_opcode("0000 ---1 0000 1---", [](uint32_t op) {
        install(op, &op_movep<true, 2>, timing::movep_word, "movep", dasm_form::movep_to_reg, 2);
    });
    each_opcode("0000 ---1 0100 1---", [](uint32_t op) {
        install(op, &op_movep<true, 4>, timing::movep_long, "movep", dasm_form::movep_to_reg, 4);
    });
    each_opcode("0000 ---1 1000 1---", [](uint32_t op) {
        install(op, &op_movep<false, 2>, timing::movep_word, "movep", dasm_form::movep_to_mem, 2);
    });
    each_opcode("0000 ---1 1100 1---", [](uint32_t op) {
        install(op, &op_movep<false, 4>, timing::movep_long, "movep", dasm_form::movep_to_mem, 4);
    });
}

} // namespace m68k_kit
