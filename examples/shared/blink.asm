; blink.asm -- blinks the LED of board.inc once a second, on the 12 MHz board.
;
; Assemble:  tarvik -s blink.asm   (blink.obj, blink.lst, and blink.sym with the symbols of
;            both files)

        .equ    crystal_12mhz, 1
        .include "board.inc"

        .org    0                       ; reset vector
        ljmp    start

        .org    30h                     ; past the interrupts
start:  mov     sp,#2Fh                 ; stack above bit RAM
loop:   cpl     led
        acall   delay
        sjmp    loop

; delay: half a second on either board; uses R5, R6 and R7. The inner loop takes
; 250 x 2 cycles, the middle one 4 x 500 cycles, the outer one `halves` x 2000 cycles.
delay:  mov     r7,#halves
outer:  mov     r6,#4
middle: mov     r5,#250
inner:  djnz    r5,inner
        djnz    r6,middle
        djnz    r7,outer
        ret
