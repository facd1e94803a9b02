| The system program, the machine's own ROM at 0xC00000. It owns the vectors
| at reset: it shows a boot screen in the system fix tiles for a while, then
| hands the fix layer, the sound CPU and the vectors to the cartridge and
| jumps to the cartridge's entry.
    .include "hw.inc"
    .include "scene.inc"

| Work RAM of the system program, above the cartridge's stack.
.equ SYS_VBLANKS,   0x10F800    | vertical blanks since this start
.equ SYS_STARTS,    0x10F802    | starts since power-on; work RAM survives the watchdog

    .text
    .global _start
_start:
| Vectors 0-31; while the system vectors are selected they replace the
| cartridge's first 128 bytes at address 0.
    .long STACK_TOP             | 0: reset stack pointer
    .long reset                 | 1: reset program counter
    .rept 22                    | 2-23: errors, traps of the CPU, reserved
    .long fault
    .endr
    .long fault                 | 24: spurious interrupt
    .long vblank                | 25: level 1, vertical blank
    .long timer                 | 26: level 2, video timer
    .long level3                | 27: level 3, raised by every reset
    .rept 4                     | 28-31: levels 4-7, never raised
    .long fault
    .endr

reset:
    move.w #0x2700,%sr
    lea STACK_TOP,%sp
    KICK_WATCHDOG
    move.w #ACK_ALL,VIDEO_ACK   | the reset leaves level 3 pending
    move.w #SYSTEM_BACKDROP,BACKDROP
    move.w #SYSTEM_INK,PALETTE+3*2
    addq.w #1,SYS_STARTS

    lea system_text,%a0
    jsr print_records
    VRAM_AT POS_STARTS, 32
    moveq #0,%d0
    move.w SYS_STARTS,%d0
    moveq #2,%d1
    moveq #0,%d2                | palette 0
    jsr print_hex

    | Show the boot screen for a while, kicking the watchdog once a frame.
    move.w #0,SYS_VBLANKS
    move.w #0x2000,%sr
1:  KICK_WATCHDOG
    stop #0x2000
    cmpi.w #SYSTEM_BOOT_FRAMES,SYS_VBLANKS
    blo.s 1b

    move.w #0x2700,%sr
    move.b %d0,LATCH_CART_FIX   | cartridge fix tiles and sound program
    move.b %d0,LATCH_CART_VECTORS
    jmp CART_ENTRY

vblank:
    move.w #ACK_VBLANK,VIDEO_ACK
    addq.w #1,SYS_VBLANKS
    rte

timer:
    move.w #ACK_TIMER,VIDEO_ACK
    rte

level3:
    move.w #ACK_RESET,VIDEO_ACK
    rte

| Anything unexpected: stop for good and let the watchdog restart the machine.
fault:
    move.w #0x2700,%sr
1:  stop #0x2700
    bra.s 1b
