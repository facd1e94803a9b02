| A flat 68000 image run from reset by the dispatch loop. It waits in STOP
| for interrupts, acknowledges them at the video controller, calls a
| subroutine, takes TRAP, zero-divide, CHK and illegal-instruction
| exceptions in user mode, writes a long with predecrement, and ends in a
| STOP at mask 7 inside a trap handler.
        .text
        .org    0
        .long   0x0010F000              | 0: reset stack pointer
        .long   start                   | 1: reset program counter
        .long   0, 0                    | 2-3: bus and address error
        .long   illegal_handler         | 4
        .long   zero_divide_handler     | 5
        .long   chk_handler             | 6
        .fill   17, 4, 0                | 7-23
        .long   0                       | 24: spurious
        .long   level1_handler          | 25
        .long   level2_handler          | 26
        .long   level3_handler          | 27
        .fill   4, 4, 0                 | 28-31
        .long   trap0_handler           | 32
        .long   trap1_handler           | 33

        .org    0x400
start:
        lea     0x10E000, a0
        move.l  a0, usp
        moveq   #0, d1
        move.w  #0x2000, sr             | mask 0: the reset's level 3 is taken
wait1:
        stop    #0x2000                 | wait for level 1
        cmp.l   #1, d1
        bne.s   wait1
        bsr.w   sum
        move.l  d6, 0x100100
        move.w  #0x0000, sr             | user mode
        trap    #0
        moveq   #7, d3
        divu.w  #0, d3                  | zero divide
        chk.w   #5, d3                  | 7 > 5: CHK
        .word   0x4AFC                  | ILLEGAL
        lea     0x100200, a1
        move.l  #0x12345678, d0
        move.l  d0, -(a1)
        move.w  0x100300, d0
        trap    #1                      | does not come back

        .org    0x600
sum:                                    | D6 = 9 + 8 + ... + 0
        moveq   #9, d5
        moveq   #0, d6
sum_loop:
        add.l   d5, d6
        dbf     d5, sum_loop
        rts

level1_handler:
        addq.l  #1, d1
        move.w  #1, 0x3C000C            | acknowledge level 1
        rte
level2_handler:
        addq.w  #1, 0x100300
        move.w  #2, 0x3C000C
        rte
level3_handler:
        move.w  #4, 0x3C000C
        rte
trap0_handler:
        addq.l  #1, d2
        rte
zero_divide_handler:
        addq.l  #1, d4
        rte
chk_handler:
        addq.l  #1, d7
        rte
illegal_handler:
        addq.l  #2, 2(sp)                | skip the ILLEGAL word
        add.l   #0x100, d7
        rte
trap1_handler:
        stop    #0x2700
        bra.s   trap1_handler
