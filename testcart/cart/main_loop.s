| The main loop: one pass per frame, paced by the vertical blank.
    .include "hw.inc"
    .include "scene.inc"
    .include "ram.inc"

    .text
    .global main_loop
main_loop:
    bsr wait_vblank
    KICK_WATCHDOG
    bsr read_inputs
    move.b held_p1,%d0
    andi.b #INPUT_HALT,%d0
    bne watchdog_halt
    bsr move_player
    jsr sound_commands
    trap #0                     | counted by the TRAP #0 handler
    moveq #5,%d0
    chk.w #3,%d0                | 5 is out of bounds: counted by the CHK handler
    bsr read_banks
    jsr read_calendar
    jsr show_values
    bra.s main_loop

| Sleeps until the vertical blank handler has run. The mask is raised while
| the flag is tested, and STOP lowers it again, so no blank slips between.
wait_vblank:
    move.w #0x2700,%sr
    tst.b vbl_flag
    bne.s 1f
    stop #0x2000
    bra.s wait_vblank
1:  clr.b vbl_flag
    move.w #0x2000,%sr
    rts

read_inputs:
    move.b PORT_P1,%d0
    move.b %d0,input_p1
    not.b %d0
    move.b %d0,held_p1
    move.b PORT_P2,input_p2
    move.b PORT_SYSTEM,input_sys
    move.b PORT_STATUS,%d0
    andi.b #0x3F,%d0            | bits 6-7 are the calendar's outputs
    move.b %d0,input_coin
    rts

| One pixel a frame in each held direction, kept inside the player's area.
move_player:
    move.b held_p1,%d0
    move.w player_x,%d1
    move.w player_y,%d2
    moveq #INPUT_RIGHT,%d3
    and.b %d0,%d3
    beq.s 1f
    addq.w #1,%d1
1:  moveq #INPUT_LEFT,%d3
    and.b %d0,%d3
    beq.s 2f
    subq.w #1,%d1
2:  moveq #INPUT_DOWN,%d3
    and.b %d0,%d3
    beq.s 3f
    addq.w #1,%d2
3:  moveq #INPUT_UP,%d3
    and.b %d0,%d3
    beq.s 4f
    subq.w #1,%d2
4:  cmpi.w #PLAYER_X_MIN,%d1
    bge.s 5f
    move.w #PLAYER_X_MIN,%d1
5:  cmpi.w #PLAYER_X_MAX,%d1
    ble.s 6f
    move.w #PLAYER_X_MAX,%d1
6:  cmpi.w #PLAYER_Y_MIN,%d2
    bge.s 7f
    move.w #PLAYER_Y_MIN,%d2
7:  cmpi.w #PLAYER_Y_MAX,%d2
    ble.s 8f
    move.w #PLAYER_Y_MAX,%d2
8:  move.w %d1,player_x
    move.w %d2,player_y
    | Vertical word: ypos = 496 - y (the top line is 512 - ypos and frame row 0
    | is line 16), chain bit clear, height; the horizontal word follows 0x200 on.
    VRAM_AT VRAM_VERTICAL+PLAYER_SPRITE, 0x200
    move.w #496,%d3
    sub.w %d2,%d3
    andi.w #0x1FF,%d3
    lsl.w #7,%d3
    ori.w #PLAYER_HEIGHT,%d3
    move.w %d3,VIDEO_DATA
    move.w %d1,%d3
    andi.w #0x1FF,%d3
    lsl.w #7,%d3
    move.w %d3,VIDEO_DATA
    rts

| Runs the code at the start of each bank, which copies its bank's message.
read_banks:
    move.w #1,BANK_REGISTER
    lea bank_text+16,%a1
    jsr BANK_WINDOW
    move.w #0,BANK_REGISTER
    lea bank_text,%a1
    jsr BANK_WINDOW
    rts

| Button D: kick the watchdog once more at a known line, then never again.
| The machine restarts through the system program eight frames later.
watchdog_halt:
    lea halt_text,%a0
    jsr print_records
1:  move.w VIDEO_STATUS,%d0
    lsr.w #7,%d0
    cmpi.w #HALT_KICK_COUNTER,%d0
    bne.s 1b
    KICK_WATCHDOG
2:  stop #0x2000
    bra.s 2b
