// ADD, SUB, CMP and their A/I/Q/X/M forms, NEG, NEGX, MULU, MULS, DIVU, DIVS, CHK.
#include "kits/m68k/alu.h"
#include "kits/m68k/decode.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

// ADDA, SUBA, CMPA: the source is sign-extended to 32 bits; no flags but CMPA's.
template <alu K, int SZ, int EA> void op_adda(uint32_t op) {
    // The source is read before the destination is used, so in adda.w (A0)+, A0 the increment of
    // A0 is already in place when the source is added. CMPA then compares all 32 bits, even for a
    // word source, and leaves the register alone.
    uint32_t src = sign_extend<SZ>(ea_read<SZ, EA>(op & 7));
    uint32_t& a = areg((op >> 9) & 7);
    if constexpr (K == alu::add)
        a += src;
    else if constexpr (K == alu::sub)
        a -= src;
    else
        cmp_flags<4>(src, a);
}

// ADDQ, SUBQ #1-8: to An the whole register changes and no flag.
template <alu K, int SZ, int EA> void op_quick(uint32_t op) {
    // A field of 0 means 8: (0 - 1) & 7 is 7, plus 1; fields 1-7 give their own value.
    uint32_t q = ((((op >> 9) & 7) - 1) & 7) + 1;
    // Address registers bypass the operand class because its read() masks An to the operand size
    // while its write() replaces all of An, so a word ADDQ would lose the upper half.
    if constexpr (EA == ea_an) {
        uint32_t& a = areg(op & 7);
        a = K == alu::add ? a + q : a - q;
    } else {
        // One operand object serves both read and write. Its constructor works out the address, so
        // extension words are fetched, and (An)+ or -(An) steps the register, just once.
        operand<SZ, EA> dst(op & 7);
        dst.write(alu_apply<K, SZ>(q, dst.read()));
    }
}

// ADDX, SUBX Dy,Dx
template <alu K, int SZ> void op_addx_reg(uint32_t op) {
    // Both inputs are cut to the operand size before the flag helpers see them, and the result
    // goes back through set_low so that the upper part of Dx stays.
    uint32_t src = dreg(op & 7) & size_mask<SZ>;
    uint32_t& d = dreg((op >> 9) & 7);
    uint32_t dst = d & size_mask<SZ>;
    set_low<SZ>(d, K == alu::add ? addx_flags<SZ>(src, dst) : subx_flags<SZ>(src, dst));
}

// ADDX, SUBX -(Ay),-(Ax): longs are plain 32-bit accesses.
template <alu K, int SZ> void op_addx_mem(uint32_t op) {
    // The source is decremented and read before the destination is decremented, which matters when
    // both name the same register: with A0 at $1008, a long ADDX reads its source at $1004 and its
    // destination at $1000.
    uint32_t src = read<SZ>(ea_address<SZ, ea_pd>(op & 7));
    // The address is kept for the write-back, since calling ea_address again would decrement Ax a
    // second time.
    uint32_t a = ea_address<SZ, ea_pd>((op >> 9) & 7);
    uint32_t dst = read<SZ>(a);
    write<SZ>(a, K == alu::add ? addx_flags<SZ>(src, dst) : subx_flags<SZ>(src, dst));
}

// CMPM (Ay)+,(Ax)+
template <int SZ> void op_cmpm(uint32_t op) {
    // Two separate statements fix the order of the increments. With A0 at $2000, cmpm.w
    // (A0)+,(A0)+ compares the source at $2000 with the destination at $2002 and leaves A0 at
    // $2004.
    uint32_t src = read<SZ>(ea_address<SZ, ea_pi>(op & 7));
    uint32_t dst = read<SZ>(ea_address<SZ, ea_pi>((op >> 9) & 7));
    cmp_flags<SZ>(src, dst);
}

// The flag helpers take the source first, so passing the value as source and 0 as destination
// computes 0 - value: byte 0x01 becomes 0xFF.
template <int SZ, int EA> void op_neg(uint32_t op) {
    operand<SZ, EA> dst(op & 7);
    dst.write(sub_flags<SZ>(dst.read(), 0));
}

// Computes 0 - value - X. To negate a number of several parts, start at the lowest one, so that X
// carries the borrow upward; byte 0x00 with X set becomes 0xFF.
template <int SZ, int EA> void op_negx(uint32_t op) {
    operand<SZ, EA> dst(op & 7);
    dst.write(subx_flags<SZ>(dst.read(), 0));
}

// MULU: 2 cycles per set bit of the source.
template <int SZ, int EA> void op_mulu(uint32_t op) {
    uint32_t src = ea_read<2, EA>(op & 7);
    uint32_t& d = dreg((op >> 9) & 7);
    // The full product fits in 32 bits, as 0xFFFF * 0xFFFF is 0xFFFE0001, so there is no overflow
    // case and all of Dn is replaced.
    uint32_t res = src * (d & 0xFFFF);
    d = res;
    set_logic<4>(res);
    // m68k_execute has already charged the base cost from the table; this adds the part that
    // depends on the data. A source of 0x0005 has two set bits and costs twice mul_per_bit.
    cpu.remaining -= timing::mul_per_bit * static_cast<int32_t>(count_bits16(src));
}

// MULS: 2 cycles per change between adjacent bits of the source with a 0 below bit 0.
template <int SZ, int EA> void op_muls(uint32_t op) {
    uint32_t src = ea_read<2, EA>(op & 7);
    uint32_t& d = dreg((op >> 9) & 7);
    // Both words are sign-extended through int16_t first. The largest product, -32768 * -32768 =
    // 0x40000000, still fits in an int32_t.
    uint32_t res = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(src)) *
                                         static_cast<int32_t>(static_cast<int16_t>(d)));
    d = res;
    set_logic<4>(res);
    // The XOR with the shifted source leaves a 1 wherever a bit differs from the one below it:
    // 0x0003 ^ 0x0006 = 0x0005, so two changes are charged.
    cpu.remaining -= timing::mul_per_bit * static_cast<int32_t>(count_bits16(src ^ (src << 1)));
}

// DIVU: on overflow only V changes; a zero divisor changes no flag.
template <int SZ, int EA> void op_divu(uint32_t op) {
    uint32_t divisor = ea_read<2, EA>(op & 7);
    // This must come before the division, which C++ leaves undefined for zero. By now ea_read has
    // fetched the extension words, so the stacked PC points to the next instruction; the trap's
    // cycles come on top of the base cost.
    if (divisor == 0) {
        take_exception(5, cpu.pc, timing::zero_divide);
        return;
    }
    uint32_t& d = dreg((op >> 9) & 7);
    // Quotient and remainder are both taken before d, a reference to the register, is overwritten.
    uint32_t q = d / divisor, r = d % divisor;
    // The quotient has only 16 bits of room: 0x10000 / 1 does not fit, so Dn keeps its old value.
    if (q > 0xFFFF) {
        cpu.v = 1;
        return;
    }
    // Remainder in the upper word, quotient in the lower: 0x00010001 / 2 leaves 0x00018000. N and
    // Z follow the 16-bit quotient, so N is set here.
    d = r << 16 | q;
    set_logic<2>(q);
}

// DIVS: as DIVU; 0x80000000 / -1 gives 0 with Z set rather than an overflow.
template <int SZ, int EA> void op_divs(uint32_t op) {
    int32_t divisor = static_cast<int16_t>(ea_read<2, EA>(op & 7));
    if (divisor == 0) {
        take_exception(5, cpu.pc, timing::zero_divide);
        return;
    }
    uint32_t& d = dreg((op >> 9) & 7);
    // This quotient does not fit in an int32_t, and the C++ division below would be undefined, so
    // the case has to be caught first.
    if (d == 0x80000000u && divisor == -1) {
        d = 0;
        set_logic<4>(0);
        return;
    }
    int32_t dividend = static_cast<int32_t>(d);
    // C++ rounds toward zero and gives the remainder the dividend's sign, as DIVS does: -7 / 2 is
    // -3 with remainder -1.
    int32_t q = dividend / divisor, r = dividend % divisor;
    // The quotient must fit a signed word, so 40000 / 1 overflows here although DIVU would accept
    // it.
    if (q < -32768 || q > 32767) {
        cpu.v = 1;
        return;
    }
    // Masking the quotient keeps its sign bits out of the remainder's half: -3 and -1 pack to
    // 0xFFFFFFFD.
    d = (static_cast<uint32_t>(r) & 0xFFFF) << 16 | (static_cast<uint32_t>(q) & 0xFFFF);
    set_logic<2>(static_cast<uint32_t>(q));
}

// CHK.W: Z, V and C are set either way; N only when it traps.
template <int SZ, int EA> void op_chk(uint32_t op) {
    int32_t bound = static_cast<int16_t>(ea_read<2, EA>(op & 7));
    int32_t v = static_cast<int16_t>(dreg((op >> 9) & 7));
    // The flags are settled before any trap because take_exception pushes SR as it stands at the
    // call; the same holds for N below.
    cpu.z = v == 0;
    cpu.v = 0;
    cpu.c = 0;
    // Both comparisons are signed, so with a negative bound every register value traps.
    if (v < 0 || v > bound) {
        cpu.n = v < 0;
        take_exception(6, cpu.pc, timing::chk_trap);
    }
}

template <alu K>
void register_add_family(const char* to_reg, const char* to_ea, const char* adda_w, const char* adda_l,
                         const char* name, const char* name_a, const char* name_x) {
    each_opcode(to_reg, [name](uint32_t op) {
        // Size bits of 11 yield size 0 and are left to the address-register forms registered
        // below. An is no valid byte source.
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        if (!size || mode < 0 || (size == 1 && mode == ea_an)) return;
        // pick_size_mode turns the run-time size and mode into template arguments, so the handler
        // needs no decoding when it runs.
        handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_alu_to_reg<K, S, E>; });
        int cycles = K == alu::cmp ? timing::cmp_to_reg(size, mode) : timing::alu_to_reg(size, mode);
        install(op, h, cycles, name, dasm_form::ea_dn, size);
    });
    for (auto [pattern, size] : {std::pair{adda_w, 2}, std::pair{adda_l, 4}}) {
        each_opcode(pattern, [name_a, size = size](uint32_t op) {
            int mode = ea_mode_of(op & 0x3F);
            if (mode < 0) return;
            handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_adda<K, S, E>; });
            int cycles = K == alu::cmp ? timing::cmpa(size, mode) : timing::adda(size, mode);
            install(op, h, cycles, name_a, dasm_form::ea_an, size);
        });
    }
    if (K == alu::cmp) return; // CMPM and EOR live in the same space: registered by their groups
    // The return above is a plain if, so this part is still instantiated for alu::cmp and has to
    // compile for it.
    each_opcode(to_ea, [name, name_x](uint32_t op) {
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        if (!size || mode < 0) return;
        // Register modes cannot be destinations of the Dn-to-memory form, and the 68000 uses their
        // encodings for ADDX and SUBX: 0xD300 is addx.b D0, D1 and 0xD308 is addx.b -(A0), -(A1).
        if (mode == ea_dn || mode == ea_an) {
            bool memory = mode == ea_an;
            handler h = size == 1   ? (memory ? &op_addx_mem<K, 1> : &op_addx_reg<K, 1>)
                        : size == 2 ? (memory ? &op_addx_mem<K, 2> : &op_addx_reg<K, 2>)
                                    : (memory ? &op_addx_mem<K, 4> : &op_addx_reg<K, 4>);
            install(op, h, timing::addx(size, memory), name_x,
                    memory ? dasm_form::rr_predec : dasm_form::rr_data, size);
            return;
        }
        if (!(modes_memory_alterable & mode_bit(mode))) return;
        handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_alu_to_ea<K, S, E>; });
        install(op, h, timing::alu_to_ea(size, mode), name, dasm_form::dn_ea, size);
    });
}

template <alu K> void register_immediate(const char* pattern, const char* name) {
    each_opcode(pattern, [name](uint32_t op) {
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        // Size bits of 11 belong to no immediate form here, and address registers are not valid
        // destinations.
        if (!size || mode < 0 || !(modes_data_alterable & mode_bit(mode))) return;
        handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_alu_immediate<K, S, E>; });
        int cycles = K == alu::cmp ? timing::cmp_immediate(size, mode) : timing::alu_immediate(size, mode);
        install(op, h, cycles, name, dasm_form::imm_ea, size);
    });
}

template <alu K> void register_quick(const char* pattern, const char* name) {
    each_opcode(pattern, [name](uint32_t op) {
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        // Size bits of 11 are skipped because Scc and DBcc occupy them in this opcode group.
        if (!size || mode < 0 || !(modes_alterable & mode_bit(mode))) return;
        if (size == 1 && mode == ea_an) return;
        handler h = pick_size_mode(size, mode, []<int S, int E>() { return &op_quick<K, S, E>; });
        install(op, h, timing::quick(size, mode), name, dasm_form::quick_ea, size);
    });
}

// Word-source instructions with a data-mode operand: MULU, MULS, DIVU, DIVS, CHK.
template <class F> void register_word_source(const char* pattern, const char* name, int (*cycles)(int), F f) {
    each_opcode(pattern, [=](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (mode < 0 || !(modes_data & mode_bit(mode))) return;
        // cycles(mode) becomes the table's base cost; the multiply handlers subtract their
        // data-dependent cycles themselves while running.
        install(op, pick_size_mode(2, mode, f), cycles(mode), name, dasm_form::word_ea_dn, 2);
    });
}

template <class F> void register_single(const char* pattern, const char* name, F f) {
    each_opcode(pattern, [=](uint32_t op) {
        int size = size_of_bits67(op), mode = ea_mode_of(op & 0x3F);
        // Size bits of 11 are other instructions in these groups, such as MOVE to CCR beside NEG
        // and MOVE from SR beside NEGX.
        if (!size || mode < 0 || !(modes_data_alterable & mode_bit(mode))) return;
        install(op, pick_size_mode(size, mode, f), timing::single(size, mode), name, dasm_form::ea, size);
    });
}

} // namespace

// Several patterns overlap, and the size and mode tests in the helpers keep them apart; loosening
// one could make two registrations claim the same opcode, which decode_conflicts counts.
void register_arith() {
    register_add_family<alu::add>("1101 ---0 ---- ----", "1101 ---1 ---- ----", "1101 ---0 11-- ----",
                                  "1101 ---1 11-- ----", "add", "adda", "addx");
    register_add_family<alu::sub>("1001 ---0 ---- ----", "1001 ---1 ---- ----", "1001 ---0 11-- ----",
                                  "1001 ---1 11-- ----", "sub", "suba", "subx");
    register_add_family<alu::cmp>("1011 ---0 ---- ----", "", "1011 ---0 11-- ----", "1011 ---1 11-- ----",
                                  "cmp", "cmpa", "");
    each_opcode("1011 ---1 --00 1---", [](uint32_t op) {
        int size = size_of_bits67(op);
        // With size bits of 11 the pattern also matches CMPA.L with an An source, such as 0xB3C8,
        // already registered above.
        if (!size) return;
        handler h = size == 1 ? &op_cmpm<1> : size == 2 ? &op_cmpm<2> : &op_cmpm<4>;
        install(op, h, timing::cmpm(size), "cmpm", dasm_form::cmpm, size);
    });
    register_immediate<alu::add>("0000 0110 ---- ----", "addi");
    register_immediate<alu::sub>("0000 0100 ---- ----", "subi");
    register_immediate<alu::cmp>("0000 1100 ---- ----", "cmpi");
    register_quick<alu::add>("0101 ---0 ---- ----", "addq");
    register_quick<alu::sub>("0101 ---1 ---- ----", "subq");
    register_single("0100 0100 ---- ----", "neg", []<int S, int E>() { return &op_neg<S, E>; });
    register_single("0100 0000 ---- ----", "negx", []<int S, int E>() { return &op_negx<S, E>; });
    // In the multiply and divide groups, bits 6-7 are 11 and bit 8 selects the signed form.
    register_word_source("1100 ---0 11-- ----", "mulu", timing::mul,
                         []<int S, int E>() { return &op_mulu<S, E>; });
    register_word_source("1100 ---1 11-- ----", "muls", timing::mul,
                         []<int S, int E>() { return &op_muls<S, E>; });
    register_word_source("1000 ---0 11-- ----", "divu", timing::divu,
                         []<int S, int E>() { return &op_divu<S, E>; });
    register_word_source("1000 ---1 11-- ----", "divs", timing::divs,
                         []<int S, int E>() { return &op_divs<S, E>; });
    register_word_source("0100 ---1 10-- ----", "chk", timing::chk,
                         []<int S, int E>() { return &op_chk<S, E>; });
}

} // namespace m68k_kit
