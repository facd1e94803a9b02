// One instruction in Motorola syntax: "move.w  #$1234, D0". The mnemonic and
// operand layout come from the decode table, so they match what executes.
#include <cstdio>
#include <string>

#include "kits/m68k/decode.h"
#include "kits/m68k/decode_check.h"

namespace m68k_kit {
namespace {

// A cursor over the instruction stream. Reads advance pc by the bytes they take, so they must
// happen in the order the words lie in memory; the final pc also gives m68k_disassemble the
// instruction's length.
struct reader {
    uint32_t pc; // next word to read

    uint32_t word() {
        uint32_t v = m68k_read_disassembler_16(pc) & 0xFFFF;
        pc += 2;
        return v;
    }
    uint32_t longword() {
        uint32_t v = m68k_read_disassembler_32(pc);
        pc += 4;
        return v;
    }
};

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "$%X", v);
    return b;
}

// Negating in 64 bits keeps even the most negative int32_t defined. A displacement word of 0xFFFE
// arrives here as -2 and prints as "-$2".
std::string signed_hex(int32_t v) {
    return v < 0 ? "-" + hex(static_cast<uint32_t>(-static_cast<int64_t>(v))) : hex(static_cast<uint32_t>(v));
}

// A byte immediate still takes a whole extension word, with the value in its low half, so size 1
// advances the reader by 2 just as size 2 does.
std::string immediate(reader& in, int size) {
    if (size == 4) return "#" + hex(in.longword());
    uint32_t v = in.word();
    return "#" + hex(size == 1 ? v & 0xFF : v);
}

// Bit 15 picks A or D, bits 12-14 the register and bit 11 the long or word index: 0x9800 gives
// "A1.l".
std::string index_suffix(uint32_t ext) {
    char b[8];
    std::snprintf(b, sizeof b, "%c%u.%c", (ext & 0x8000) ? 'A' : 'D', (ext >> 12) & 7,
                  (ext & 0x800) ? 'l' : 'w');
    return b;
}

// The operand of a 6-bit mode/register field.
std::string operand_text(reader& in, uint32_t field, int size) {
    uint32_t reg = field & 7;
    char r[4];
    std::snprintf(r, sizeof r, "A%u", reg);
    switch (ea_mode_of(field)) {
    case ea_dn: return "D" + std::to_string(reg);
    case ea_an: return r;
    case ea_ai: return std::string("(") + r + ")";
    case ea_pi: return std::string("(") + r + ")+";
    case ea_pd: return std::string("-(") + r + ")";
    case ea_di: return signed_hex(static_cast<int16_t>(in.word())) + "(" + r + ")";
    case ea_ix: {
        uint32_t ext = in.word();
        return signed_hex(static_cast<int8_t>(ext & 0xFF)) + "(" + r + "," + index_suffix(ext) + ")";
    }
    // The word prints as stored, while execution sign-extends it: "$8000.w" addresses 0xFFFF8000.
    case ea_aw: return hex(in.word()) + ".w";
    case ea_al: return hex(in.longword()) + ".l";
    case ea_pcdi: {
        // The displacement counts from the address of its own extension word, so pc is saved
        // before word() moves it. With the opcode at $1000 and a displacement of $10, the base is
        // $1002 and the text "$1012(PC)".
        uint32_t base = in.pc;
        return hex(base + static_cast<int16_t>(in.word())) + "(PC)";
    }
    case ea_pcix: {
        uint32_t base = in.pc;
        uint32_t ext = in.word();
        return hex(base + static_cast<int8_t>(ext & 0xFF)) + "(PC," + index_suffix(ext) + ")";
    }
    // Without a size in the table entry, one extension word is read.
    case ea_imm: return immediate(in, size ? size : 2);
    default: return "?";
    }
}

// D0-D7/A0-A6 from a MOVEM mask (bit 0 = D0, or = A7 for -(An)).
std::string register_list(uint32_t mask, bool reversed) {
    // For -(An) the mask runs backwards, so bit i moves to 15 - i: 0x0001 becomes 0x8000, which is
    // A7.
    if (reversed) {
        uint32_t m = 0;
        for (int i = 0; i < 16; ++i)
            if (mask & (1u << i)) m |= 1u << (15 - i);
        mask = m;
    }
    std::string out;
    // Data and address registers are scanned separately so that no range runs from D7 into A0.
    // Mask 0x0307 gives "D0-D2/A0-A1", and an empty mask gives an empty string.
    for (int group = 0; group < 2; ++group) {
        char kind = group ? 'A' : 'D';
        for (int i = 0; i < 8; ++i) {
            if (!(mask & (1u << (group * 8 + i)))) continue;
            int j = i;
            while (j + 1 < 8 && (mask & (1u << (group * 8 + j + 1)))) ++j;
            if (!out.empty()) out += "/";
            out += kind + std::to_string(i);
            // The std::string is needed: a plain "-" + kind would be pointer arithmetic, not
            // concatenation.
            if (j > i) out += std::string("-") + kind + std::to_string(j);
            i = j;
        }
    }
    return out;
}

// The mask lets callers pass the whole opcode when the register sits in its low three bits.
std::string dn(uint32_t n) { return "D" + std::to_string(n & 7); }
std::string an(uint32_t n) { return "A" + std::to_string(n & 7); }

// Turns the entry's form into operand text, using the low six bits as the operand field and bits
// 9-11 as the second register. The order in which C++ evaluates the two sides of + is not fixed,
// so forms with two stream reads do the first in a statement of its own.
std::string operands(reader& in, uint32_t op, const dasm_entry& e) {
    int size = e.size;
    uint32_t field = op & 0x3F, rx = (op >> 9) & 7;
    switch (e.form) {
    case dasm_form::none: return "";
    case dasm_form::ea: return operand_text(in, field, size ? size : 1);
    case dasm_form::ea_dn: return operand_text(in, field, size) + ", " + dn(rx);
    case dasm_form::word_ea_dn: return operand_text(in, field, 2) + ", " + dn(rx);
    case dasm_form::dn_ea: return dn(rx) + ", " + operand_text(in, field, size);
    case dasm_form::ea_an: return operand_text(in, field, size ? size : 4) + ", " + an(rx);
    case dasm_form::imm_ea: {
        std::string src = immediate(in, size);
        return src + ", " + operand_text(in, field, size);
    }
    case dasm_form::quick_ea:
        // A field of 0 stands for 8: (0 - 1) & 7 is 7, plus 1. Fields 1-7 stand for themselves.
        return "#" + std::to_string(((rx - 1) & 7) + 1) + ", " + operand_text(in, field, size);
    case dasm_form::move: {
        std::string src = operand_text(in, field, size);
        // MOVE stores its destination with register above mode, the reverse of the source field,
        // so the halves are swapped back. For 0x3340 the shift gives 0x28 and rx is 1: field 0x29,
        // mode 5 with A1.
        return src + ", " + operand_text(in, ((op >> 3) & 0x38) | rx, size);
    }
    case dasm_form::moveq: return "#" + signed_hex(static_cast<int8_t>(op & 0xFF)) + ", " + dn(rx);
    case dasm_form::branch: {
        uint32_t base = in.pc;
        int32_t disp = static_cast<int8_t>(op & 0xFF);
        // A zero displacement byte means that a displacement word follows. Either way the base is
        // the address just after the opcode, so 0x60FE at $1000 prints $1002 - 2 = "$1000".
        if (disp == 0) disp = static_cast<int16_t>(in.word());
        return hex(base + disp);
    }
    case dasm_form::dbcc: {
        uint32_t base = in.pc;
        return dn(op) + ", " + hex(base + static_cast<int16_t>(in.word()));
    }
    case dasm_form::shift_imm: return "#" + std::to_string(((rx - 1) & 7) + 1) + ", " + dn(op);
    case dasm_form::shift_reg: return dn(rx) + ", " + dn(op);
    case dasm_form::bit_dyn: return dn(rx) + ", " + operand_text(in, field, 1);
    case dasm_form::bit_imm: {
        std::string bit = "#" + std::to_string(in.word() & 0xFF);
        return bit + ", " + operand_text(in, field, 1);
    }
    case dasm_form::movem_to_mem: {
        // The mask word comes before any extension words of the address, so it is read first in
        // both directions, even where the list is printed last.
        uint32_t mask = in.word();
        return register_list(mask, ea_mode_of(field) == ea_pd) + ", " + operand_text(in, field, size);
    }
    case dasm_form::movem_to_reg: {
        uint32_t mask = in.word();
        return operand_text(in, field, size) + ", " + register_list(mask, false);
    }
    case dasm_form::movep_to_reg:
        return signed_hex(static_cast<int16_t>(in.word())) + "(" + an(op) + "), " + dn(rx);
    case dasm_form::movep_to_mem:
        return dn(rx) + ", " + signed_hex(static_cast<int16_t>(in.word())) + "(" + an(op) + ")";
    case dasm_form::rr_data: return dn(op) + ", " + dn(rx);
    case dasm_form::rr_predec: return "-(" + an(op) + "), -(" + an(rx) + ")";
    case dasm_form::cmpm: return "(" + an(op) + ")+, (" + an(rx) + ")+";
    case dasm_form::exg_dd: return dn(rx) + ", " + dn(op);
    case dasm_form::exg_aa: return an(rx) + ", " + an(op);
    case dasm_form::exg_da: return dn(rx) + ", " + an(op);
    case dasm_form::trap: return "#" + std::to_string(op & 15);
    case dasm_form::link: return an(op) + ", #" + signed_hex(static_cast<int16_t>(in.word()));
    case dasm_form::an: return an(op);
    case dasm_form::an_usp: return an(op) + ", USP";
    case dasm_form::usp_an: return "USP, " + an(op);
    case dasm_form::imm16: return immediate(in, 2);
    case dasm_form::imm_ccr: return immediate(in, 1) + ", CCR";
    case dasm_form::imm_sr: return immediate(in, 2) + ", SR";
    case dasm_form::ea_ccr: return operand_text(in, field, 2) + ", CCR";
    case dasm_form::ea_sr: return operand_text(in, field, 2) + ", SR";
    case dasm_form::sr_ea: return "SR, " + operand_text(in, field, 2);
    case dasm_form::dn: return dn(op);
    case dasm_form::data_word: return hex(op);
    }
    return "";
}

} // namespace
} // namespace m68k_kit

using namespace m68k_kit;

// Writes at most 80 characters and the terminating zero.
unsigned int m68k_disassemble(char* buffer, unsigned int pc, unsigned int) {
    // Makes disassembly possible before m68k_init has run; later calls find the table already
    // built.
    ensure_decode_table();
    reader in{pc};
    uint32_t op = in.word();
    // The opcode was masked to 16 bits by word(), so it can index the table directly.
    const dasm_entry& e = dasm_table[op];
    std::string name = e.name;
    if (e.size) name += std::string(".") + size_name(e.size);
    std::string args = operands(in, op, e);
    std::string text = name;
    if (!args.empty()) {
        // Operands start at column 8, or one space after a name of eight or more characters:
        // "move.w" is padded by two spaces, "movem.l" by one.
        text.resize(name.size() < 8 ? 8 : name.size() + 1, ' ');
        text += args;
    }
    std::snprintf(buffer, 81, "%s", text.c_str());
    // The length in bytes, extension words included: 2 for a lone opcode word.
    return in.pc - pc;
}
