// LEA, PEA, MOVEM, LINK, UNLK, EXG, EXT, SWAP.
#include "kits/m68k/decode.h"
#include "kits/m68k/ea.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

// Only the address is computed: memory at it is not read and no flag changes.
template <int SZ, int EA> void op_lea(uint32_t op) { areg((op >> 9) & 7) = ea_address<4, EA>(op & 7); }

// The address is taken before the push moves A7, so PEA (A7) pushes the old stack pointer.
template <int SZ, int EA> void op_pea(uint32_t op) { push32(ea_address<4, EA>(op & 7)); }

// MOVEM registers to memory. To -(An) the list runs A7 down to D0 (mask bit 0
// is A7), each long written low word first, and An is written back once at the
// end, so a listed An is stored with its initial value.
template <int SZ, int EA> void op_movem_to_mem(uint32_t op) {
    // The register list directly follows the opcode, ahead of any address extension words, so it
    // must be fetched before ea_address runs.
    uint32_t list = fetch16();
    uint32_t count = 0;
    if constexpr (EA == ea_pd) {
        uint32_t reg = op & 7;
        uint32_t a = areg(reg);
        // Bit i names register 15 - i here. With A0 = 0x1000, longs and list 0x8001, A7 goes to
        // 0xFFC and D0 to 0xFF8, which A0 then holds. D0 ends up lowest, the order in which a load
        // from (An)+ reads them back.
        for (uint32_t i = 0; i < 16; ++i) {
            if (!(list & (1u << i))) continue;
            a -= SZ;
            if constexpr (SZ == 4)
                write32_predec(a, cpu.r[15 - i]);
            else
                write<2>(a, cpu.r[15 - i]);
            ++count;
        }
        areg(reg) = a;
    } else {
        // In these modes bit 0 is D0, addresses rise, and the address register itself is left
        // unchanged.
        uint32_t a = ea_address<SZ, EA>(op & 7);
        for (uint32_t i = 0; i < 16; ++i) {
            if (!(list & (1u << i))) continue;
            write<SZ>(a, cpu.r[i]);
            a += SZ;
            ++count;
        }
    }
    // The table holds only the base cost, as the list is not known until run time. Three longs add
    // 24; an empty list adds nothing.
    cpu.remaining -=
        static_cast<int32_t>(count) * (SZ == 4 ? timing::movem_per_long : timing::movem_per_word);
}

// MOVEM memory to registers, D0 up to A7; words are sign-extended. From (An)+
// An ends past the last long read, whatever was loaded into it.
template <int SZ, int EA> void op_movem_to_reg(uint32_t op) {
    uint32_t list = fetch16();
    uint32_t a;
    // The (An)+ step covers the whole block, so it is done by hand on a local copy. Loading An
    // from the list then cannot disturb the later reads.
    if constexpr (EA == ea_pi)
        a = areg(op & 7);
    else
        a = ea_address<SZ, EA>(op & 7);
    uint32_t count = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (!(list & (1u << i))) continue;
        // The full register is replaced even for words, data registers included: 0x8000 loads as
        // 0xFFFF8000.
        cpu.r[i] = sign_extend<SZ>(read<SZ>(a));
        a += SZ;
        ++count;
    }
    if constexpr (EA == ea_pi) areg(op & 7) = a;
    cpu.remaining -=
        static_cast<int32_t>(count) * (SZ == 4 ? timing::movem_per_long : timing::movem_per_word);
}

// LINK pushes An's value before the decrement, also for A7.
void op_link(uint32_t op) {
    uint32_t reg = op & 7;
    uint32_t v = areg(reg);
    push32(v);
    // An becomes the frame pointer, aimed at the saved value, before the displacement moves the
    // stack. With A7 = 0x1000 and displacement -8, the old An is stored at 0xFFC, An becomes 0xFFC
    // and A7 becomes 0xFF4.
    areg(reg) = cpu.r[15];
    cpu.r[15] += sign_extend<2>(fetch16());
}

// UNLK A7 leaves A7 holding the long it popped.
void op_unlk(uint32_t op) {
    uint32_t reg = op & 7;
    // Moving A7 back to the frame pointer drops the locals, so the pop finds the value that LINK
    // saved.
    cpu.r[15] = areg(reg);
    areg(reg) = pop32();
}

void op_exg_dd(uint32_t op) { std::swap(dreg((op >> 9) & 7), dreg(op & 7)); }
void op_exg_aa(uint32_t op) { std::swap(areg((op >> 9) & 7), areg(op & 7)); }
// In the mixed form the data register is the one in bits 9-11. All three exchanges swap 32 bits
// and leave the flags alone.
void op_exg_da(uint32_t op) { std::swap(dreg((op >> 9) & 7), areg(op & 7)); }

void op_ext_w(uint32_t op) {
    uint32_t& d = dreg(op & 7);
    // The high word survives: 0x12345680 becomes 0x1234FF80. Only the new low word decides the
    // flags.
    set_low<2>(d, sign_extend<1>(d));
    set_logic<2>(d);
}

void op_ext_l(uint32_t op) {
    uint32_t& d = dreg(op & 7);
    d = sign_extend<2>(d);
    set_logic<4>(d);
}

void op_swap(uint32_t op) {
    uint32_t& d = dreg(op & 7);
    // The halves trade places, 0x12345678 becoming 0x56781234, and the flags cover all 32 bits.
    d = d << 16 | d >> 16;
    set_logic<4>(d);
}

// Registers instructions whose legal modes and costs come from tables. The cost array is captured
// as a pointer, so it must outlive the registration call, and its entry must be filled in for each
// mode in legal.
template <class F>
void register_control(const char* pattern, uint32_t legal, const int* cycles, const char* name,
                      dasm_form form, int size, F f) {
    each_opcode(pattern, [=](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (mode < 0 || !(legal & mode_bit(mode))) return;
        // Size 0 marks an instruction without a size. The template still needs one, so 4 is used
        // to pick the handler, while install receives the 0.
        install(op, pick_size_mode(size ? size : 4, mode, f), cycles[mode], name, form, size);
    });
}

} // namespace

void register_misc() {
    register_control("0100 ---1 11-- ----", modes_control, timing::lea_cost, "lea", dasm_form::ea_an, 0,
                     []<int S, int E>() { return &op_lea<S, E>; });
    register_control("0100 1000 01-- ----", modes_control, timing::pea_cost, "pea", dasm_form::ea, 0,
                     []<int S, int E>() { return &op_pea<S, E>; });
    // Predecrement exists only for storing and postincrement only for loading. PC-relative modes
    // can be loaded from but not stored to.
    uint32_t to_mem = modes_control_alterable | mode_bit(ea_pd);
    uint32_t to_reg = modes_control | mode_bit(ea_pi);
    register_control("0100 1000 10-- ----", to_mem, timing::movem_to_mem, "movem", dasm_form::movem_to_mem, 2,
                     []<int S, int E>() { return &op_movem_to_mem<S, E>; });
    register_control("0100 1000 11-- ----", to_mem, timing::movem_to_mem, "movem", dasm_form::movem_to_mem, 4,
                     []<int S, int E>() { return &op_movem_to_mem<S, E>; });
    register_control("0100 1100 10-- ----", to_reg, timing::movem_to_reg, "movem", dasm_form::movem_to_reg, 2,
                     []<int S, int E>() { return &op_movem_to_reg<S, E>; });
    register_control("0100 1100 11-- ----", to_reg, timing::movem_to_reg, "movem", dasm_form::movem_to_reg, 4,
                     []<int S, int E>() { return &op_movem_to_reg<S, E>; });
    each_opcode("0100 1110 0101 0---",
                [](uint32_t op) { install(op, op_link, timing::link, "link", dasm_form::link, 0); });
    each_opcode("0100 1110 0101 1---",
                [](uint32_t op) { install(op, op_unlk, timing::unlk, "unlk", dasm_form::an, 0); });
    each_opcode("1100 ---1 0100 0---",
                [](uint32_t op) { install(op, op_exg_dd, timing::exg, "exg", dasm_form::exg_dd, 0); });
    each_opcode("1100 ---1 0100 1---",
                [](uint32_t op) { install(op, op_exg_aa, timing::exg, "exg", dasm_form::exg_aa, 0); });
    each_opcode("1100 ---1 1000 1---",
                [](uint32_t op) { install(op, op_exg_da, timing::exg, "exg", dasm_form::exg_da, 0); });
    // EXT and SWAP occupy the data register mode of the MOVEM store and PEA patterns, which those
    // registrations reject.
    each_opcode("0100 1000 1000 0---",
                [](uint32_t op) { install(op, op_ext_w, timing::ext, "ext", dasm_form::dn, 2); });
    each_opcode("0100 1000 1100 0---",
                [](uint32_t op) { install(op, op_ext_l, timing::ext, "ext", dasm_form::dn, 4); });
    each_opcode("0100 1000 0100 0---",
                [](uint32_t op) { install(op, op_swap, timing::swap, "swap", dasm_form::dn, 0); });
}

} // namespace m68k_kit
