| Text output on the fix layer, shared by the system and cartridge programs.
| The caller sets the VRAM address and a modulo of 32 (one column to the right).
    .include "hw.inc"
    .text

| a0 -> text records: VRAM address, attribute word, characters, zero, padding
| to an even address; an address of 0 ends them. Uses d0-d1, a0.
    .global print_records
print_records:
    move.w (%a0)+,%d0
    beq.s 3f
    move.w %d0,VIDEO_ADDRESS
    move.w #32,VIDEO_MODULO
    move.w (%a0)+,%d1
1:  moveq #0,%d0
    move.b (%a0)+,%d0
    beq.s 2f
    or.w %d1,%d0
    move.w %d0,VIDEO_DATA
    bra.s 1b
2:  move.l %a0,%d0          | records start on even addresses
    addq.l #1,%d0
    andi.w #0xFFFE,%d0
    movea.l %d0,%a0
    bra.s print_records
3:  rts

| a0 -> zero-terminated string, d2.w = attribute. Uses d0, a0.
    .global print_string
print_string:
    moveq #0,%d0
    move.b (%a0)+,%d0
    beq.s 1f
    or.w %d2,%d0
    move.w %d0,VIDEO_DATA
    bra.s print_string
1:  rts

| d0.l = value, d1.w = digits (1-8), d2.w = attribute: the low digits of d0 in
| hex, most significant first. Keeps every register. Position-independent:
| the cartridge runs a copy of it from work RAM.
    .global print_hex, print_hex_end
print_hex:
    movem.l %d0-%d4,-(%sp)
    move.w %d1,%d3
    subq.w #1,%d3
1:  move.w %d3,%d4
    lsl.w #2,%d4
    move.l %d0,%d1
    lsr.l %d4,%d1
    andi.w #0xF,%d1
    addi.w #0x30,%d1        | '0'
    cmpi.w #0x39,%d1        | past '9': continue at 'A'
    bls.s 2f
    addq.w #7,%d1
2:  or.w %d2,%d1
    move.w %d1,VIDEO_DATA
    dbra %d3,1b
    movem.l (%sp)+,%d0-%d4
    rts
print_hex_end:
