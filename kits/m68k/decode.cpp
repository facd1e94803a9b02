// The decode table: every opcode word starts as an exception (illegal, line
// 1010, line 1111) and the instruction groups then claim their patterns.
#include "kits/m68k/decode.h"

#include "kits/m68k/decode_check.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {

handler handlers[65536];
uint8_t base_cycles[65536];
dasm_entry dasm_table[65536];

namespace {

bool claimed[65536];
int conflicts = 0;

// Vector 4: the faulting word's own address is stacked.
void op_illegal(uint32_t) { take_exception(4, cpu.pc - 2, 0); }
void op_line_a(uint32_t) { take_exception(10, cpu.pc - 2, 0); }
void op_line_f(uint32_t) { take_exception(11, cpu.pc - 2, 0); }

void fill_exceptions() {
    for (uint32_t op = 0; op < 0x10000; ++op) {
        claimed[op] = false;
        handlers[op] = op_illegal;
        base_cycles[op] = timing::exception;
        dasm_table[op] = {"dc", dasm_form::data_word, 2};
        if ((op >> 12) == 0xA) handlers[op] = op_line_a;
        if ((op >> 12) == 0xF) handlers[op] = op_line_f;
    }
    // ILLEGAL is an instruction of its own; it traps like any unused word.
    install(0x4AFC, op_illegal, timing::exception, "illegal", dasm_form::none, 0);
}

} // namespace

int ea_mode_of(uint32_t field) {
    uint32_t mode = (field >> 3) & 7, reg = field & 7;
    if (mode < 7) return static_cast<int>(mode);
    if (reg <= 4) return ea_aw + static_cast<int>(reg);
    return -1;
}

void install(uint32_t opcode, handler h, int cycles, const char* name, dasm_form form, int size) {
    if (claimed[opcode]) ++conflicts;
    claimed[opcode] = true;
    handlers[opcode] = h;
    base_cycles[opcode] = static_cast<uint8_t>(cycles);
    dasm_table[opcode] = {name, form, static_cast<uint8_t>(size)};
}

void build_decode_table() {
    conflicts = 0;
    fill_exceptions();
    register_move();
    register_arith();
    register_logic();
    register_shift();
    register_bit();
    register_bcd();
    register_flow();
    register_system();
    register_misc();
}

void ensure_decode_table() {
    static bool built = false;
    if (!built) build_decode_table();
    built = true;
}

int decode_conflicts() { return conflicts; }

int decoded_opcode_count() {
    int n = 0;
    for (bool c : claimed) n += c;
    return n;
}

} // namespace m68k_kit
