| Bank 1 of the banked program ROM, seen at 0x200000 while bank 1 is selected.
    .include "scene.inc"

    .text
    .global _start
| a1 -> 16-byte buffer: copies this bank's message, kept at the far end of
| the bank so that the whole window is in use.
_start:
    lea 0x2F0000,%a0
1:  move.b (%a0)+,(%a1)+
    bne.s 1b
    rts

    .org 0xF0000
    BANK1_MESSAGE
