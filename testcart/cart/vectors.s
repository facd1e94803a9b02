| The cartridge's vector table and header, at the start of the program ROM.
| The system program selects these vectors before it jumps to the entry.
    .include "hw.inc"
    .text
    .global _start
_start:
    .long STACK_TOP             | 0: reset stack pointer
    .long cart_start            | 1: reset program counter
    .rept 4                     | 2-5: bus error, address error, illegal, zero divide
    .long fault
    .endr
    .long chk_exception         | 6: CHK out of bounds
    .rept 17                    | 7-23: TRAPV, privilege, trace, line A/F, reserved
    .long fault
    .endr
    .long fault                 | 24: spurious interrupt
    .long vblank_irq            | 25: level 1, vertical blank
    .long timer_irq             | 26: level 2, video timer
    .long reset_irq             | 27: level 3
    .rept 4                     | 28-31: levels 4-7
    .long fault
    .endr
    .long trap0_exception       | 32: TRAP #0
    .rept 31                    | 33-63: other traps, reserved
    .long fault
    .endr

| Header, then the entry the system program jumps to.
    .ascii "SKELWYN TESTCART"
    .word 0x0001                | version
    .org CART_ENTRY
    jmp cart_start
