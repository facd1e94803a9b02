| Interrupt and exception handlers of the cartridge.
    .include "hw.inc"
    .include "ram.inc"

    .text
| Level 1. Also rewinds the raster effect: the timer restarts at every
| vertical blank, and its first expiry shows band 0.
    .global vblank_irq
vblank_irq:
    move.w #ACK_VBLANK,VIDEO_ACK
    addq.w #1,frame_count
    st vbl_flag
    move.l %a0,-(%sp)
    lea raster_table,%a0
    move.w (%a0)+,raster_colour
    move.l (%a0)+,raster_latch
    move.l %a0,raster_next
    movea.l (%sp)+,%a0
    rte

| Level 2, every 16 lines. The colour and latch were prepared by the previous
| interrupt, so both writes land before the next line starts.
    .global timer_irq
timer_irq:
    move.l %a0,-(%sp)
    movea.l raster_latch,%a0
    move.b %d0,(%a0)            | palette bank first: the backdrop write goes to it
    move.w raster_colour,BACKDROP
    move.w #ACK_TIMER,VIDEO_ACK
    movea.l raster_next,%a0
    move.w (%a0)+,raster_colour
    move.l (%a0)+,raster_latch
    move.l %a0,raster_next
    movea.l (%sp)+,%a0
    rte

| Level 3 is left pending by a reset; the start-up acknowledges it, this is
| for safety.
    .global reset_irq
reset_irq:
    move.w #ACK_RESET,VIDEO_ACK
    rte

    .global trap0_exception
trap0_exception:
    addq.w #1,trap_count
    rte

| CHK stacks the next instruction's address, so RTE carries on after it.
    .global chk_exception
chk_exception:
    addq.w #1,chk_count
    rte

| Anything unexpected: stop for good and let the watchdog restart the machine.
    .global fault
fault:
    move.w #0x2700,%sr
1:  stop #0x2700
    bra.s 1b
