; timer_serial.asm -- timer- and serial-bound load for the simulator benchmark: timer 0
; interrupts every 100 machine cycles and counts in RAM, timer 1 clocks the UART at 57600
; baud (11.0592 MHz, TH1 = FFh, SMOD = 1), and the main loop sends 20000 characters,
; polling TI, then stops at `done`.
        .org    0
        ljmp    start
        .org    0x0B
        ljmp    tick
        .org    0x30
start:  mov     SP, #0x60
        mov     TMOD, #0x22             ; timer 1 and timer 0 in mode 2, auto-reload
        mov     TH0, #(256 - 100)
        mov     TL0, #(256 - 100)
        mov     TH1, #0xFF
        mov     TL1, #0xFF
        orl     PCON, #0x80             ; SMOD: double the rate
        mov     SCON, #0x50
        setb    TR0
        setb    TR1
        mov     IE, #0x82               ; timer 0 interrupt
        mov     R6, #100                ; 100 * 200 characters
outer:  mov     R7, #200
send:   mov     A, R7
        anl     A, #0x3F
        add     A, #0x30
        mov     SBUF, A
wait:   jnb     TI, wait
        clr     TI
        djnz    R7, send
        djnz    R6, outer
done:   sjmp    done

tick:   push    PSW
        push    ACC
        inc     0x40
        mov     A, 0x40
        jnz     tick_end
        inc     0x41
tick_end:
        pop     ACC
        pop     PSW
        reti
