// Status register and supervisor instructions: MOVE to/from SR and CCR,
// ANDI/ORI/EORI to CCR and SR, MOVE USP, RTE, STOP, RESET, TRAP, TRAPV, NOP.
#include "kits/m68k/alu.h"
#include "kits/m68k/decode.h"
#include "kits/m68k/timing.h"

namespace m68k_kit {
namespace {

// MOVE from SR is not privileged on the 68000; memory is written without a read.
template <int SZ, int EA> void op_move_from_sr(uint32_t op) { operand<2, EA>(op & 7).write(get_sr()); }

template <int SZ, int EA> void op_move_to_ccr(uint32_t op) { set_ccr(ea_read<2, EA>(op & 7)); }

template <int SZ, int EA> void op_move_to_sr(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    set_sr(ea_read<2, EA>(op & 7));
}

template <alu K> uint32_t logic(uint32_t a, uint32_t b) {
    return K == alu::and_ ? a & b : K == alu::or_ ? a | b : a ^ b;
}

template <alu K> void op_logic_ccr(uint32_t) { set_ccr(logic<K>(get_ccr(), fetch16())); }

template <alu K> void op_logic_sr(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    set_sr(logic<K>(get_sr(), fetch16()));
}

// MOVE USP: while privileged code runs, the user stack pointer is the stored one.
void op_move_to_usp(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    cpu.other_sp = areg(op & 7);
}

void op_move_from_usp(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    areg(op & 7) = cpu.other_sp;
}

// RTE pops SR then PC; the new S switches the stacks only after both pops.
void op_rte(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    uint32_t sr = pop16();
    cpu.pc = pop32();
    set_sr(sr);
}

void op_stop(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    set_sr(fetch16());
    cpu.stopped = 1;
    end_slice();
}

// RESET drives the reset line for the devices; this kit resets nothing.
void op_reset(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
}

void op_nop(uint32_t) {}

void op_trap(uint32_t op) { take_exception(32 + (op & 15), cpu.pc, 0); }

void op_trapv(uint32_t) {
    if (cpu.v) take_exception(7, cpu.pc, timing::exception - timing::trapv);
}

template <class F>
void register_word_operand(const char* pattern, uint32_t legal, const char* name, dasm_form form,
                           int (*cycles)(int), F f) {
    each_opcode(pattern, [=](uint32_t op) {
        int mode = ea_mode_of(op & 0x3F);
        if (mode < 0 || !(legal & mode_bit(mode))) return;
        install(op, pick_size_mode(2, mode, f), cycles(mode), name, form, 0);
    });
}

} // namespace

void register_system() {
    register_word_operand("0100 0000 11-- ----", modes_data_alterable, "move", dasm_form::sr_ea,
                          timing::move_from_sr, []<int S, int E>() { return &op_move_from_sr<S, E>; });
    register_word_operand("0100 0100 11-- ----", modes_data, "move", dasm_form::ea_ccr, timing::move_to_sr,
                          []<int S, int E>() { return &op_move_to_ccr<S, E>; });
    register_word_operand("0100 0110 11-- ----", modes_data, "move", dasm_form::ea_sr, timing::move_to_sr,
                          []<int S, int E>() { return &op_move_to_sr<S, E>; });
    install(0x003C, op_logic_ccr<alu::or_>, timing::ccr_sr_immediate, "ori", dasm_form::imm_ccr, 0);
    install(0x023C, op_logic_ccr<alu::and_>, timing::ccr_sr_immediate, "andi", dasm_form::imm_ccr, 0);
    install(0x0A3C, op_logic_ccr<alu::eor>, timing::ccr_sr_immediate, "eori", dasm_form::imm_ccr, 0);
    install(0x007C, op_logic_sr<alu::or_>, timing::ccr_sr_immediate, "ori", dasm_form::imm_sr, 0);
    install(0x027C, op_logic_sr<alu::and_>, timing::ccr_sr_immediate, "andi", dasm_form::imm_sr, 0);
    install(0x0A7C, op_logic_sr<alu::eor>, timing::ccr_sr_immediate, "eori", dasm_form::imm_sr, 0);
    each_opcode("0100 1110 0110 0---", [](uint32_t op) {
        install(op, op_move_to_usp, timing::move_usp, "move", dasm_form::an_usp, 0);
    });
    each_opcode("0100 1110 0110 1---", [](uint32_t op) {
        install(op, op_move_from_usp, timing::move_usp, "move", dasm_form::usp_an, 0);
    });
    each_opcode("0100 1110 0100 ----",
                [](uint32_t op) { install(op, op_trap, timing::exception, "trap", dasm_form::trap, 0); });
    install(0x4E70, op_reset, timing::reset, "reset", dasm_form::none, 0);
    install(0x4E71, op_nop, timing::nop, "nop", dasm_form::none, 0);
    install(0x4E72, op_stop, timing::stop, "stop", dasm_form::imm16, 0);
    install(0x4E73, op_rte, timing::rte, "rte", dasm_form::none, 0);
    install(0x4E76, op_trapv, timing::trapv, "trapv", dasm_form::none, 0);
}

} // namespace m68k_kit
