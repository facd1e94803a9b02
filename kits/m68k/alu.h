// The two-operand ALU forms shared by ADD/SUB/CMP and AND/OR/EOR:
// <ea>,Dn, Dn,<ea> and #imm,<ea>.
#pragma once

#include "kits/m68k/ea.h"

namespace m68k_kit {

enum class alu { add, sub, cmp, and_, or_, eor };

// Sets the flags of `dst op src` and returns the result (dst for CMP).
template <alu K, int SZ> [[gnu::always_inline]] inline uint32_t alu_apply(uint32_t src, uint32_t dst) {
    if constexpr (K == alu::add) {
        return add_flags<SZ>(src, dst);
    } else if constexpr (K == alu::sub) {
        return sub_flags<SZ>(src, dst);
    } else if constexpr (K == alu::cmp) {
        cmp_flags<SZ>(src, dst);
        return dst;
    } else {
        uint32_t res = K == alu::and_ ? (src & dst) : K == alu::or_ ? (src | dst) : (src ^ dst);
        set_logic<SZ>(res);
        return res;
    }
}

// op <ea>,Dn
template <alu K, int SZ, int EA> void op_alu_to_reg(uint32_t op) {
    uint32_t src = ea_read<SZ, EA>(op & 7);
    uint32_t& d = dreg((op >> 9) & 7);
    uint32_t res = alu_apply<K, SZ>(src, d & size_mask<SZ>);
    if constexpr (K != alu::cmp) set_low<SZ>(d, res);
}

// op Dn,<ea>
template <alu K, int SZ, int EA> void op_alu_to_ea(uint32_t op) {
    uint32_t src = dreg((op >> 9) & 7) & size_mask<SZ>;
    operand<SZ, EA> dst(op & 7);
    dst.write(alu_apply<K, SZ>(src, dst.read()));
}

// op #imm,<ea>: the immediate comes before the operand's extension words.
template <alu K, int SZ, int EA> void op_alu_immediate(uint32_t op) {
    uint32_t src = fetch_immediate<SZ>();
    operand<SZ, EA> dst(op & 7);
    uint32_t res = alu_apply<K, SZ>(src, dst.read());
    if constexpr (K != alu::cmp) dst.write(res);
}

} // namespace m68k_kit
