; A program of three files: defs/board.inc names defs/pins.inc relative to its own
; directory, and a file may be included again where no block of it is open.
        .include "defs/board.inc"
        .org    0
start:  mov     r7,#halves
        .if     fast_clock
        mov     r6,#2
        .else
        mov     r6,#1
        .endif
loop:   cpl     led
        djnz    r7,loop
        . INCLUDE "defs/pins.inc"   ; .flag may set its names again
        sjmp    start
