| The per-frame values on the fix layer. Every hex number goes through the
| copy of print_hex in work RAM.
    .include "hw.inc"
    .include "scene.inc"
    .include "ram.inc"

.equ CH_SPACE,  0x20
.equ CH_DASH,   0x2D
.equ CH_COLON,  0x3A
.equ CH_2,      0x32
.equ CH_0,      0x30

| Prints the low \digits hex digits of the value in d0 at \pos.
.macro HEX pos, digits
    VRAM_AT \pos, 32
    moveq #\digits,%d1
    jsr RAM_CODE
.endm

.macro CHAR c
    move.w #(ATTR_VALUE + \c),VIDEO_DATA
.endm

    .text
    .global show_values
show_values:
    move.w #ATTR_VALUE,%d2
    moveq #0,%d0
    move.w frame_count,%d0
    HEX POS_FRAME, 4
    move.w VIDEO_STATUS,%d0
    andi.l #7,%d0
    HEX POS_ANIM, 1
    moveq #0,%d0
    move.b input_p1,%d0
    HEX POS_P1, 2
    move.b input_p2,%d0
    HEX POS_P2, 2
    move.b input_sys,%d0
    HEX POS_SYS, 2
    move.b input_coin,%d0
    HEX POS_COIN, 2
    move.w trap_count,%d0
    HEX POS_TRAP, 4
    move.w chk_count,%d0
    HEX POS_CHK, 4
    moveq #0,%d0
    move.b sound_cmd,%d0
    HEX POS_SOUND_CMD, 2
    move.b sound_reply,%d0
    HEX POS_SOUND_REPLY, 2

    VRAM_AT POS_BANK0, 32
    lea bank_text,%a0
    jsr print_string
    VRAM_AT POS_BANK1, 32
    lea bank_text+16,%a0
    jsr print_string

    bsr.s show_time
    rts

| "20YY-MM-DD W HH:MM:SS" from the calendar bytes (BCD except weekday and month).
show_time:
    VRAM_AT POS_TIME, 32
    moveq #2,%d1
    CHAR CH_2
    CHAR CH_0
    moveq #0,%d0
    move.b calendar+5,%d0       | year
    jsr RAM_CODE
    CHAR CH_DASH
    move.b calendar+4,%d0
    lsr.b #4,%d0                | month, a plain number 1-12
    cmpi.b #10,%d0
    blo.s 1f
    addq.b #6,%d0               | 10-12 as BCD
1:  jsr RAM_CODE
    CHAR CH_DASH
    move.b calendar+3,%d0       | day
    jsr RAM_CODE
    CHAR CH_SPACE
    move.b calendar+4,%d0
    andi.b #0xF,%d0             | weekday
    moveq #1,%d1
    jsr RAM_CODE
    moveq #2,%d1
    CHAR CH_SPACE
    move.b calendar+2,%d0       | hours
    jsr RAM_CODE
    CHAR CH_COLON
    move.b calendar+1,%d0       | minutes
    jsr RAM_CODE
    CHAR CH_COLON
    move.b calendar+0,%d0       | seconds
    jsr RAM_CODE
    rts
