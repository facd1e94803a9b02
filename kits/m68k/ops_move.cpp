// MOVE, MOVEA and MOVEQ.
#include "kits/m68k/decode.h"
#include "kits/m68k/ea.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

template <int SZ, int SRC, int DST> void op_move(uint32_t op) {
    // The source comes first because its extension words precede those of the destination, and
    // because a step of An in the source must be visible to the destination.
    uint32_t v = ea_read<SZ, SRC>(op & 7);
    uint32_t dst_reg = (op >> 9) & 7;
    if constexpr (DST == ea_an) {
        areg(dst_reg) = sign_extend<SZ>(v); // MOVEA: whole register, no flags
    } else if constexpr (SZ == 4 && DST == ea_pd) {
        set_logic<SZ>(v);
        // A long to -(An) takes its own path because write32_predec handles the order of the two
        // word writes.
        uint32_t a = areg(dst_reg) - 4;
        areg(dst_reg) = a;
        write32_predec(a, v);
    } else {
        set_logic<SZ>(v);
        operand<SZ, DST>(dst_reg).write(v);
    }
}

void op_moveq(uint32_t op) {
    // The byte fills the whole register: 0x80 loads 0xFFFFFF80 and sets N.
    uint32_t v = sign_extend<1>(op & 0xFF);
    dreg((op >> 9) & 7) = v;
    set_logic<4>(v);
}

template <int SZ> void register_move_size(const char* pattern) {
    each_opcode(pattern, [](uint32_t op) {
        int src = ea_mode_of(op & 0x3F);
        // The destination field has its register above its mode, the reverse of the source, so the
        // halves are swapped before decoding. For 0x2240 this gives 0x09, mode An with register 1.
        int dst = ea_mode_of(((op >> 3) & 0x38) | ((op >> 9) & 7));
        if (src < 0 || dst < 0) return;
        if (!(modes_alterable & mode_bit(dst))) return;
        if (SZ == 1 && (src == ea_an || dst == ea_an)) return; // no byte access to An
        handler h = pick_mode(
            src, [dst]<int S>() { return pick_mode(dst, []<int D>() { return &op_move<SZ, S, D>; }); });
        bool to_an = dst == ea_an;
        install(op, h, timing::move(SZ, src, dst), to_an ? "movea" : "move", dasm_form::move, SZ);
    });
}

} // namespace

void register_move() {
    // The size codes are not in numeric order: 01 is byte, 11 word and 10 long.
    register_move_size<1>("0001 ---- ---- ----");
    register_move_size<2>("0011 ---- ---- ----");
    register_move_size<4>("0010 ---- ---- ----");
    each_opcode("0111 ---0 ---- ----",
                [](uint32_t op) { install(op, op_moveq, timing::moveq, "moveq", dasm_form::moveq, 0); });
}

} // namespace m68k_kit
