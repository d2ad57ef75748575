; blink.asm - blinks an LED on P1.0 about once a second.
;
; Hardware: any 8051 or 8052 with a 12 MHz crystal, so
; one machine cycle takes 1 us. The LED and its resistor
; run from +5 V to P1.0: the LED is lit while the pin is
; low. The pin is toggled every half second.

        .equ    halves, 250     ; 250 x 2 ms = 0.5 s
        .flag   led, P1.0       ; the LED's pin

        .org    0               ; reset vector
        ljmp    start

        .org    30h             ; past the interrupts
start:  mov     sp,#2Fh         ; stack above bit RAM
loop:   cpl     led
        acall   delay
        sjmp    loop

; delay: about 0.5 s; uses R5, R6 and R7. DJNZ takes
; 2 cycles: the inner loop 250 x 2 us = 500 us, the
; middle loop 4 x 500 us = 2 ms.
delay:  mov     r7,#halves
outer:  mov     r6,#4
middle: mov     r5,#0FAh        ; 250
inner:  djnz    r5,inner
        djnz    r6,middle
        djnz    r7,outer
        ret
