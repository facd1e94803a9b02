| Reads the calendar chip through its serial protocol.
    .include "hw.inc"
    .include "ram.inc"

.equ PIN_DATA,      1
.equ PIN_CLOCK,     2
.equ PIN_STROBE,    4
.equ RTC_SHIFT,     1           | clock edges shift the time out, bit 0 first
.equ RTC_LOAD,      3           | load the time into the shift register

    .text
| d0.b = command: four bits, bit 0 first, each taken on a rising clock, then
| latched by a rising strobe. Uses d0-d2.
rtc_command:
    moveq #3,%d1
1:  moveq #PIN_DATA,%d2
    and.b %d0,%d2
    move.b %d2,PORT_CALENDAR
    ori.b #PIN_CLOCK,%d2
    move.b %d2,PORT_CALENDAR
    lsr.b #1,%d0
    dbra %d1,1b
    | Clock low before the strobe: a strobe that raised the clock too would
    | shift once more.
    move.b #0,PORT_CALENDAR
    move.b #PIN_STROBE,PORT_CALENDAR
    move.b #0,PORT_CALENDAR
    rts

| Fills calendar with the 48-bit time, least significant byte first.
    .global read_calendar
read_calendar:
    moveq #RTC_LOAD,%d0
    bsr.s rtc_command
    moveq #RTC_SHIFT,%d0
    bsr.s rtc_command
    lea calendar,%a0
    moveq #5,%d3
1:  moveq #0,%d4
    moveq #7,%d5
2:  lsr.b #1,%d4                | bits arrive least significant first
    btst #7,PORT_STATUS         | data out shows the register's bit 0
    beq.s 3f
    bset #7,%d4
3:  move.b #0,PORT_CALENDAR
    move.b #PIN_CLOCK,PORT_CALENDAR
    dbra %d5,2b
    move.b %d4,(%a0)+
    dbra %d3,1b
    move.b #0,PORT_CALENDAR
    rts
