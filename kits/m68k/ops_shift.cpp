// ASL, ASR, LSL, LSR, ROL, ROR, ROXL, ROXR on registers and on memory words.
#include "kits/m68k/decode.h"
#include "kits/m68k/ea.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

enum class shift { as, ls, rox, ro }; // the 2-bit type field

// Shifts a value of SZ bytes by n (0-63) and sets the flags.
template <shift K, bool LEFT, int SZ> inline uint32_t shift_value(uint32_t value, uint32_t n) {
    constexpr uint32_t w = SZ * 8;
    constexpr uint64_t mask = size_mask<SZ>;
    uint64_t v = value & mask;
    uint32_t res;
    cpu.v = 0;
    if (n == 0) {
        // Nothing moves: C is cleared (ROXL/ROXR: C takes X), X is kept.
        res = static_cast<uint32_t>(v);
        cpu.c = K == shift::rox ? cpu.x : 0;
    } else if constexpr (K == shift::as || K == shift::ls) {
        if constexpr (LEFT) {
            res = n < w ? static_cast<uint32_t>((v << n) & mask) : 0;
            cpu.c = cpu.x = n <= w ? static_cast<uint32_t>((v >> (w - n)) & 1) : 0;
            if constexpr (K == shift::as) {
                // V: the sign bit changed at some point of the shift.
                if (n < w) {
                    uint64_t top = (mask << (w - 1 - n)) & mask; // the top n+1 bits
                    uint64_t bits = v & top;
                    cpu.v = bits != 0 && bits != top;
                } else {
                    cpu.v = v != 0;
                }
            }
        } else {
            // ASR fills with copies of the sign bit, LSR with zeros.
            uint64_t sign = K == shift::as ? (v >> (w - 1)) & 1 : 0;
            if (n < w) {
                res = static_cast<uint32_t>((v >> n) | (sign ? (mask << (w - n)) & mask : 0));
                cpu.c = cpu.x = static_cast<uint32_t>((v >> (n - 1)) & 1);
            } else {
                res = sign ? static_cast<uint32_t>(mask) : 0;
                uint64_t last = K == shift::as ? sign : n == w ? (v >> (w - 1)) & 1 : 0;
                cpu.c = cpu.x = static_cast<uint32_t>(last);
            }
        }
    } else if constexpr (K == shift::ro) {
        uint32_t m = n & (w - 1);
        uint64_t r = LEFT ? ((v << m) | (v >> (w - m))) & mask : ((v >> m) | (v << (w - m))) & mask;
        res = static_cast<uint32_t>(r);
        cpu.c = LEFT ? (res & 1) : msb<SZ>(res);
    } else {
        // Through X: a rotation of w + 1 bits.
        uint32_t m = n % (w + 1);
        uint64_t wide_mask = (mask << 1) | 1;
        uint64_t x = static_cast<uint64_t>(cpu.x) << w;
        uint64_t q = v | x;
        if (m)
            q = LEFT ? ((q << m) | (q >> (w + 1 - m))) & wide_mask
                     : ((q >> m) | (q << (w + 1 - m))) & wide_mask;
        res = static_cast<uint32_t>(q & mask);
        cpu.c = cpu.x = static_cast<uint32_t>(q >> w) & 1;
    }
    set_nz<SZ>(res);
    return res;
}

// Count 1-8 from bits 9-11 (0 means 8), or Dn mod 64 with 2 cycles a bit.
template <shift K, bool LEFT, int SZ, bool REG_COUNT> void op_shift_reg(uint32_t op) {
    uint32_t n;
    if constexpr (REG_COUNT) {
        n = dreg((op >> 9) & 7) & 63;
        cpu.remaining -= timing::shift_per_bit * static_cast<int32_t>(n);
    } else {
        n = ((((op >> 9) & 7) - 1) & 7) + 1;
    }
    uint32_t& d = dreg(op & 7);
    set_low<SZ>(d, shift_value<K, LEFT, SZ>(d, n));
}

template <shift K, bool LEFT, int EA> void op_shift_mem(uint32_t op) {
    operand<2, EA> dst(op & 7);
    dst.write(shift_value<K, LEFT, 2>(dst.read(), 1));
}

const char* const shift_names[4][2] = {{"asr", "asl"}, {"lsr", "lsl"}, {"roxr", "roxl"}, {"ror", "rol"}};

template <shift K, bool LEFT> void register_kind() {
    constexpr int type = static_cast<int>(K);
    const char* name = shift_names[type][LEFT];
    // Register forms: 1110 ccc d ss i tt rrr
    each_opcode("1110 ---- ---- ----", [name](uint32_t op) {
        int size = size_of_bits67(op);
        if (!size || ((op >> 3) & 3) != type || ((op >> 8) & 1) != LEFT) return;
        bool reg_count = (op >> 5) & 1;
        handler h;
        if (reg_count) {
            h = size == 1   ? &op_shift_reg<K, LEFT, 1, true>
                : size == 2 ? &op_shift_reg<K, LEFT, 2, true>
                            : &op_shift_reg<K, LEFT, 4, true>;
        } else {
            h = size == 1   ? &op_shift_reg<K, LEFT, 1, false>
                : size == 2 ? &op_shift_reg<K, LEFT, 2, false>
                            : &op_shift_reg<K, LEFT, 4, false>;
        }
        int count = reg_count ? 0 : static_cast<int>((((op >> 9) & 7) - 1) & 7) + 1;
        install(op, h, timing::shift_reg(size, count), name,
                reg_count ? dasm_form::shift_reg : dasm_form::shift_imm, size);
    });
    // Memory forms: 1110 0tt d 11 <ea>, one bit of a word.
    each_opcode("1110 0--- 11-- ----", [name](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (((op >> 9) & 3) != type || ((op >> 8) & 1) != LEFT) return;
        if (mode < 0 || !(modes_memory_alterable & mode_bit(mode))) return;
        install(op, pick_mode(mode, []<int E>() { return &op_shift_mem<K, LEFT, E>; }),
                timing::shift_mem(mode), name, dasm_form::ea, 2);
    });
}

} // namespace

void register_shift() {
    register_kind<shift::as, false>();
    register_kind<shift::as, true>();
    register_kind<shift::ls, false>();
    register_kind<shift::ls, true>();
    register_kind<shift::rox, false>();
    register_kind<shift::rox, true>();
    register_kind<shift::ro, false>();
    register_kind<shift::ro, true>();
}

} // namespace m68k_kit
