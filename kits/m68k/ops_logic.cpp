// AND, OR, EOR and their immediate forms, NOT, CLR, TST, TAS, Scc.
#include "kits/m68k/alu.h"
#include "kits/m68k/decode.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

template <int SZ, int EA> void op_not(uint32_t op) {
    // One operand object serves both the read and the write, so the address is worked out once; a
    // second one would step An again for (An)+ or -(An).
    operand<SZ, EA> dst(op & 7);
    // The complement also sets the bits above the operand, so it is masked before the flags are
    // taken: byte 0x0F gives 0xF0, not 0xFFFFFFF0.
    uint32_t res = ~dst.read() & size_mask<SZ>;
    set_logic<SZ>(res);
    dst.write(res);
}

// CLR writes its zero without reading the operand first.
template <int SZ, int EA> void op_clr(uint32_t op) {
    operand<SZ, EA>(op & 7).write(0);
    // The result is known to be zero, so the flags are constants. X keeps its value.
    cpu.n = 0;
    cpu.z = 1;
    cpu.v = 0;
    cpu.c = 0;
}

template <int SZ, int EA> void op_tst(uint32_t op) { set_logic<SZ>(ea_read<SZ, EA>(op & 7)); }

// TAS: flags from the byte, then bit 7 set and written back.
template <int SZ, int EA> void op_tas(uint32_t op) {
    operand<1, EA> dst(op & 7);
    uint32_t v = dst.read();
    // Flags must come from the old byte: 0x00 sets Z although 0x80 is stored. Taken after the OR,
    // N would always be set and Z always clear.
    set_logic<1>(v);
    dst.write(v | 0x80);
}

// Scc: 0xFF when the condition holds, else 0; a data register costs 2 more when it holds.
template <int CC, int EA> void op_scc(uint32_t op) {
    // The flags are only read, so several Scc in a row can test the same comparison. In memory
    // both outcomes cost the same, hence the run-time charge for Dn alone.
    bool holds = condition(CC);
    if constexpr (EA == ea_dn) {
        if (holds) cpu.remaining -= timing::scc_register_true;
    }
    operand<1, EA>(op & 7).write(holds ? 0xFF : 0);
}

// Registers both directions of one operation, which differ in bit 8 of the opcode: clear for
// <ea>,Dn and set for Dn,<ea>. The operation is a template argument so that each handler is built
// for one operation, size and mode.
template <alu K> void register_logic_pair(const char* to_reg, const char* to_ea, const char* name) {
    // EOR has no <ea>,Dn form: that space is CMP's.
    if constexpr (K != alu::eor)
        each_opcode(to_reg, [name](uint32_t op) {
            int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
            // Size is 0 for size field 3, whose words belong to other instructions, such as MULU
            // in the AND space and DIVU in the OR space.
            if (!size || mode < 0 || !(modes_data & mode_bit(mode))) return;
            handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_alu_to_reg<K, S, E>; });
            install(op, h, timing::alu_to_reg(size, mode), name, dasm_form::ea_dn, size);
        });
    each_opcode(to_ea, [name](uint32_t op) {
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        // AND and OR between two data registers use the <ea>,Dn form, and the register modes here
        // encode ABCD, SBCD and EXG instead. EOR has only this form, so it must accept Dn as well.
        uint32_t legal = K == alu::eor ? modes_data_alterable : modes_memory_alterable;
        if (!size || mode < 0 || !(legal & mode_bit(mode))) return;
        handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_alu_to_ea<K, S, E>; });
        install(op, h, timing::alu_to_ea(size, mode), name, dasm_form::dn_ea, size);
    });
}

template <alu K> void register_logic_immediate(const char* pattern, const char* name) {
    each_opcode(pattern, [name](uint32_t op) {
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        // The #imm mode is not alterable, so words such as 0x003C stay free for the CCR and SR
        // forms.
        if (!size || mode < 0 || !(modes_data_alterable & mode_bit(mode))) return;
        handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_alu_immediate<K, S, E>; });
        install(op, h, timing::alu_immediate(size, mode), name, dasm_form::imm_ea, size);
    });
}

// For one-operand instructions with a size field. The cost function runs while the table is built,
// so the handler has no base cost to work out. The lambda f maps a size and mode to a handler.
template <class F>
void register_sized(const char* pattern, const char* name, uint32_t legal, int (*cycles)(int, int), F f) {
    each_opcode(pattern, [=](uint32_t op) {
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        if (!size || mode < 0 || !(legal & mode_bit(mode))) return;
        install(op, pick_size_mode(size, mode, f), cycles(size, mode), name, dasm_form::ea, size);
    });
}

const char* const scc_names[16] = {"st",  "sf",  "shi", "sls", "scc", "scs", "sne", "seq",
                                   "svc", "svs", "spl", "smi", "sge", "slt", "sgt", "sle"};

template <int CC> void register_scc() {
    each_opcode("0101 ---- 11-- ----", [](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        // Words with mode An are left out here because they encode DBcc.
        if (((op >> 8) & 15) != CC || mode < 0 || !(modes_data_alterable & mode_bit(mode))) return;
        handler h = pick_mode(mode, []<int E>() { return &op_scc<CC, E>; });
        install(op, h, timing::scc(mode), scc_names[CC], dasm_form::ea, 0);
    });
}

template <int... CC> void register_all_scc(std::integer_sequence<int, CC...>) { (register_scc<CC>(), ...); }

} // namespace

void register_logic() {
    register_logic_pair<alu::and_>("1100 ---0 ---- ----", "1100 ---1 ---- ----", "and");
    register_logic_pair<alu::or_>("1000 ---0 ---- ----", "1000 ---1 ---- ----", "or");
    // The null pattern is never used, since the <ea>,Dn branch is compiled out for EOR.
    register_logic_pair<alu::eor>(nullptr, "1011 ---1 ---- ----", "eor");
    register_logic_immediate<alu::and_>("0000 0010 ---- ----", "andi");
    register_logic_immediate<alu::or_>("0000 0000 ---- ----", "ori");
    register_logic_immediate<alu::eor>("0000 1010 ---- ----", "eori");
    register_sized("0100 0110 ---- ----", "not", modes_data_alterable, timing::single,
                   []<int S, int E>() { return &op_not<S, E>; });
    register_sized("0100 0010 ---- ----", "clr", modes_data_alterable, timing::single,
                   []<int S, int E>() { return &op_clr<S, E>; });
    // TST has its own cost function because it writes nothing back: a long at (An) costs 4 + 8 =
    // 12, against 12 + 8 = 20 for NOT.
    register_sized("0100 1010 ---- ----", "tst", modes_data_alterable, timing::tst,
                   []<int S, int E>() { return &op_tst<S, E>; });
    // TAS sits in the size field 3 that the TST registration skips: 0x4A80 is TST.L D0 and 0x4AC0
    // is TAS D0.
    each_opcode("0100 1010 11-- ----", [](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (mode < 0 || !(modes_data_alterable & mode_bit(mode))) return;
        install(op, pick_size_mode(1, mode, []<int S, int E>() { return &op_tas<S, E>; }), timing::tas(mode),
                "tas", dasm_form::ea, 0);
    });
    register_all_scc(std::make_integer_sequence<int, 16>{});
}

} // namespace m68k_kit
