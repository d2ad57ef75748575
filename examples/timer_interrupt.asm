; timer_interrupt.asm -- a 1 ms tick from the timer 0 interrupt; an LED on P1.0 blinks at 5 Hz.
;
; Hardware: an 8051 or 8052 with an 11.0592 MHz crystal, and an LED with a series resistor
; from VCC to P1.0 (a port pin sinks current better than it sources it, so the LED lights
; while the pin is low).
;
; Timer 0 runs in mode 1 (16 bits) and counts machine cycles, one every 12 crystal periods.
; Loaded with 65536 - 921 it overflows after about 1 ms; the overflow raises the timer 0
; interrupt, whose vector sits at 000Bh. The routine reloads the timer, counts milliseconds
; in a 16-bit counter and toggles the LED every 100 ticks. The main program only sets things
; up and then waits; any other work could go in its loop.
; The reload is written a few cycles after the overflow, so a tick is slightly longer than
; 921 cycles; trim tick_reload if the clock has to be exact.
;
; Assemble:  tarvik timer_interrupt.asm   (writes timer_interrupt.obj, Intel HEX, and the listing)

        .equ    fosc, 11059200          ; crystal frequency in Hz
        .equ    tick_cycles, fosc / 12 / 1000 ; machine cycles in one millisecond
        .equ    tick_reload, 65536 - tick_cycles
        .equ    ticks_per_toggle, 100   ; 100 ms on, 100 ms off
        .equ    ms_low, 0x30            ; milliseconds since start, a 16-bit counter in RAM
        .equ    ms_high, 0x31
        .equ    toggle_count, 0x32      ; ticks left until the next toggle
        .flag   led, P1.0               ; the LED's port pin, as a bit name

        .org    0                       ; the reset vector
        ljmp    start

        .org    0x0B                    ; the timer 0 overflow vector: eight bytes to 0013h
        ljmp    timer0_isr

        .org    0x30
start:  mov     SP, #0x5F
        mov     ms_low, #0
        mov     ms_high, #0
        mov     toggle_count, #ticks_per_toggle
        mov     TMOD, #0x01             ; timer 0 in mode 1, 16-bit counting
        mov     TH0, #(tick_reload >> 8)
        mov     TL0, #(tick_reload & 0xFF)
        setb    ET0                     ; enable the timer 0 interrupt ...
        setb    EA                      ; ... and interrupts as a whole
        setb    TR0                     ; start counting
idle:   sjmp    idle                    ; everything else happens in the interrupt

; The timer 0 interrupt: the hardware has cleared TF0 on the way in.
timer0_isr:
        push    PSW                     ; the flags and A belong to the interrupted code
        push    ACC
        mov     TH0, #(tick_reload >> 8)
        mov     TL0, #(tick_reload & 0xFF)
        inc     ms_low
        mov     A, ms_low
        jnz     count_done
        inc     ms_high                 ; the low byte wrapped round to 0
count_done:
        djnz    toggle_count, isr_end
        mov     toggle_count, #ticks_per_toggle
toggle: cpl     led
isr_end:
        pop     ACC
        pop     PSW
        reti
