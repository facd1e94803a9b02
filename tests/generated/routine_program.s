| A small program whose routines the test also holds in the generated form:
| a fill loop, a subroutine of register shifts, BCD and long accesses, a
| zero divide, an interrupt let in by ANDI to SR, long writes to -(An), and
| a final STOP that only the interpreter runs. The .org lines fix the
| addresses that the test's routines serve.
|
| The interpreter kit takes an interrupt that a lowered mask admits only at
| its next chunk, later than the dispatcher does; the program waits for it
| in a loop that the handler leaves, so both end in the same state.
        .text
        .org    0
        .long   0x0010F000              | 0: reset stack pointer
        .long   start                   | 1: reset program counter
        .fill   3, 4, 0                 | 2-4
        .long   zero_divide             | 5
        .fill   19, 4, 0                | 6-24
        .long   level1                  | 25
        .fill   6, 4, 0                 | 26-31

        .org    0x400
start:
        lea     0x100000, a0            | the fill area
        lea     0x100100, a1            | results, stored downwards
        moveq   #1, d1
        moveq   #7, d2
fill:                                   | 0x410
        move.l  d1, (a0)+
        add.l   d1, d1
        dbf     d2, fill
        jsr     arith
after_arith:                            | 0x41C
        move.l  d3, -(a1)
        move.l  d7, -(a1)
        moveq   #-7, d4
        divs.w  #2, d4
        divs.w  d5, d4                  | D5 is 0: zero divide
after_divide:                           | 0x428
        andi.w  #0xF8FF, sr             | lets the pending level 1 in
wait:                                   | 0x42C
        bra.s   wait
resume:                                 | 0x42E
        move.w  d4, 0x400020
        move.l  a1, -(a1)
        move.w  d0, 0x400030
final_stop:                             | 0x43C
        stop    #0x2700

        .org    0x500
arith:
        move.w  #0x1234, d3
        moveq   #5, d6
        lsl.w   d6, d3
        asr.l   d6, d3
        roxr.b  d6, d3
        moveq   #0x45, d0
        abcd    d0, d3
        sbcd    d6, d3
        negx.w  d3
        sub.w   d0, d3
        move.l  -4(a0), d7
        move.l  d7, 0x400010
        lea     0x100008, a2
        lea     0x100018, a3
        moveq   #3, d5
        move.w  #4, ccr                 | Z set: the ABCD chain only clears it
bcd_loop:                               | 0x532
        abcd    -(a2), -(a3)
        dbf     d5, bcd_loop
        moveq   #0, d5
        rts

        .org    0x600
zero_divide:
        addq.w  #1, 0x100300
        rte

        .org    0x700
level1:
        addq.l  #1, d1
        move.w  #1, 0x3C000C            | acknowledge level 1
        move.l  #resume, 2(sp)          | return past the wait
        rte
