// ABCD, SBCD and NBCD. N and V, which the 68000 leaves undefined, and the
// results for bytes that are not valid BCD follow fixed rules here, because
// generated code must reproduce them exactly.
#include "kits/m68k/bcd.h"

#include "kits/m68k/decode.h"
#include "kits/m68k/ea.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {

uint32_t bcd_add(uint32_t src, uint32_t dst) {
    src &= 0xFF;
    dst &= 0xFF;
    uint32_t low = (dst & 0x0F) + (src & 0x0F) + cpu.x;
    uint32_t sum = dst + src + cpu.x + (low > 9 ? 6 : 0);
    cpu.c = cpu.x = sum > 0x99;
    if (cpu.c) sum -= 0xA0;
    cpu.n = (sum >> 7) & 1;
    cpu.v = ((~low & sum) >> 7) & 1;
    uint32_t res = sum & 0xFF;
    if (res) cpu.z = 0;
    return res;
}

uint32_t bcd_sub(uint32_t src, uint32_t dst) {
    src &= 0xFF;
    dst &= 0xFF;
    uint32_t low = (dst & 0x0F) - (src & 0x0F) - cpu.x;
    uint32_t corrected = low <= 9 ? low : low - 6;
    uint32_t diff = (dst & 0xF0) - (src & 0xF0) + corrected;
    cpu.c = cpu.x = diff > 0x99;
    if (cpu.c) diff += 0xA0;
    uint32_t res = diff & 0xFF;
    cpu.v = ((~low & diff) >> 7) & 1;
    cpu.n = (res >> 7) & 1;
    if (res) cpu.z = 0;
    return res;
}

// NBCD has no fixed rule of its own: it behaves as the chip, the result of
// SBCD from zero with V set where the decimal correction cleared bit 7.
uint32_t bcd_negate(uint32_t value) {
    uint32_t binary = (0 - (value & 0xFF) - cpu.x) & 0xFF;
    uint32_t res = bcd_sub(value, 0);
    cpu.v = ((binary & ~res) >> 7) & 1;
    return res;
}

namespace {

template <bool ADD> void op_bcd_reg(uint32_t op) {
    uint32_t& d = dreg((op >> 9) & 7);
    uint32_t src = dreg(op & 7);
    set_low<1>(d, ADD ? bcd_add(src, d) : bcd_sub(src, d));
}

template <bool ADD> void op_bcd_mem(uint32_t op) {
    uint32_t src = read<1>(ea_address<1, ea_pd>(op & 7));
    uint32_t a = ea_address<1, ea_pd>((op >> 9) & 7);
    uint32_t dst = read<1>(a);
    write<1>(a, ADD ? bcd_add(src, dst) : bcd_sub(src, dst));
}

template <int SZ, int EA> void op_nbcd(uint32_t op) {
    operand<1, EA> dst(op & 7);
    dst.write(bcd_negate(dst.read()));
}

} // namespace

void register_bcd() {
    each_opcode("1100 ---1 0000 0---", [](uint32_t op) {
        install(op, &op_bcd_reg<true>, timing::abcd(false), "abcd", dasm_form::rr_data, 0);
    });
    each_opcode("1100 ---1 0000 1---", [](uint32_t op) {
        install(op, &op_bcd_mem<true>, timing::abcd(true), "abcd", dasm_form::rr_predec, 0);
    });
    each_opcode("1000 ---1 0000 0---", [](uint32_t op) {
        install(op, &op_bcd_reg<false>, timing::abcd(false), "sbcd", dasm_form::rr_data, 0);
    });
    each_opcode("1000 ---1 0000 1---", [](uint32_t op) {
        install(op, &op_bcd_mem<false>, timing::abcd(true), "sbcd", dasm_form::rr_predec, 0);
    });
    each_opcode("0100 1000 00-- ----", [](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (mode < 0 || !(modes_data_alterable & mode_bit(mode))) return;
        install(op, pick_size_mode(1, mode, []<int S, int E>() { return &op_nbcd<S, E>; }),
                timing::nbcd(mode), "nbcd", dasm_form::ea, 0);
    });
}

} // namespace m68k_kit
