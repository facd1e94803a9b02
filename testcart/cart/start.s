| Cartridge start-up: everything that is set once.
    .include "hw.inc"
    .include "scene.inc"
    .include "ram.inc"

.equ BACKUP_MAGIC,  0x534B574E  | "SKWN": backup RAM holds our counter
.equ BACKUP_COUNT,  BACKUP_RAM+4

    .text
    .global cart_start
cart_start:
    move.w #0x2700,%sr
    lea STACK_TOP,%sp
    KICK_WATCHDOG
    move.w #ACK_ALL,VIDEO_ACK

    lea VARS,%a0
    move.w #(VARS_END-VARS)/4-1,%d0
1:  clr.l (%a0)+
    dbra %d0,1b

    bsr load_palettes
    bsr clear_fix_map
    bsr copy_ram_code
    bsr count_boot
    bsr write_sprites
    lea cart_labels,%a0
    jsr print_records
    bsr show_boot

    move.w #PLAYER_X0,player_x
    move.w #PLAYER_Y0,player_y

    | The timer runs from the next vertical blank on; writing the low word
    | does not start it, as the mode's start-on-write bit is clear.
    move.w #TIMER_RELOAD_HI,VIDEO_TIMER_HI
    move.w #TIMER_RELOAD_LO,VIDEO_TIMER_LO
    move.w #VIDEO_MODE,VIDEO_MODE_REG

    move.w #0x2000,%sr
    jmp main_loop

| Both palette banks get every block; bank 1 then differs in one palette.
load_palettes:
    move.b %d0,LATCH_PALETTE_BANK1
    bsr.s load_blocks
    lea palette_block_bank1,%a0
    bsr.s load_block
    move.b %d0,LATCH_PALETTE_BANK0
    bsr.s load_blocks
    rts

load_blocks:
    lea palette_blocks,%a0
    move.w (%a0)+,%d1
    subq.w #1,%d1
1:  bsr.s load_block
    dbra %d1,1b
    rts

| a0 -> palette number and 16 colours; leaves a0 after them.
load_block:
    move.w (%a0)+,%d0
    lsl.w #5,%d0                | 32 bytes a palette
    lea PALETTE,%a1
    adda.w %d0,%a1
    moveq #15,%d0
1:  move.w (%a0)+,(%a1)+
    dbra %d0,1b
    rts

| The system program's boot line is still in the map.
clear_fix_map:
    VRAM_AT VRAM_FIX_MAP, 1
    moveq #0,%d1
    move.w #VRAM_FIX_WORDS-1,%d0
1:  move.w %d1,VIDEO_DATA
    dbra %d0,1b
    rts

copy_ram_code:
    lea print_hex,%a0
    lea print_hex_end,%a2
    lea RAM_CODE,%a1
1:  move.w (%a0)+,(%a1)+
    cmpa.l %a2,%a0
    blo.s 1b
    rts

| Counts cartridge starts in backup RAM, then checks that the lock holds.
count_boot:
    move.b %d0,LATCH_BACKUP_UNLOCK
    cmpi.l #BACKUP_MAGIC,BACKUP_RAM
    beq.s 1f
    move.l #BACKUP_MAGIC,BACKUP_RAM
    move.w #0,BACKUP_COUNT
1:  addq.w #1,BACKUP_COUNT
    move.b %d0,LATCH_BACKUP_LOCK
    move.w BACKUP_COUNT,%d0
    move.w %d0,boot_count
    move.w #0xFFFF,BACKUP_COUNT
    cmp.w BACKUP_COUNT,%d0
    seq lock_ok
    rts

| Sprite columns from the generated table.
write_sprites:
    lea sprite_columns,%a0
1:  move.w (%a0)+,%d1           | sprite number
    cmpi.w #0xFFFF,%d1
    beq.s 3f
    | Shrink, vertical and horizontal words lie 0x200 apart.
    move.w #0x200,VIDEO_MODULO
    move.w %d1,%d0
    addi.w #VRAM_SHRINK,%d0
    move.w %d0,VIDEO_ADDRESS
    move.w (%a0)+,VIDEO_DATA
    move.w (%a0)+,VIDEO_DATA
    move.w (%a0)+,VIDEO_DATA
    | Tile and attribute pairs from word 64 x sprite number.
    move.w #1,VIDEO_MODULO
    move.w %d1,%d0
    lsl.w #6,%d0
    move.w %d0,VIDEO_ADDRESS
    move.w (%a0)+,%d2
    subq.w #1,%d2
2:  move.w (%a0)+,VIDEO_DATA
    move.w (%a0)+,VIDEO_DATA
    dbra %d2,2b
    bra.s 1b
3:  rts

show_boot:
    VRAM_AT POS_BOOT, 32
    moveq #0,%d0
    move.w boot_count,%d0
    moveq #4,%d1
    move.w #ATTR_VALUE,%d2
    jsr RAM_CODE
    VRAM_AT POS_LOCK, 32
    lea text_ok,%a0
    tst.b lock_ok
    bne.s 1f
    lea text_bad,%a0
1:  jsr print_string
    rts

text_ok:    .asciz "OK"
text_bad:   .asciz "NG"
    .even
