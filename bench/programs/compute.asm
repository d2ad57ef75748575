; compute.asm -- compute-bound load for the simulator benchmark: mixes a 64-byte block of
; internal RAM with rotates, additions, multiplications and exchanges, 20000 times, and stops
; at `done`. No timer runs and the serial port stays idle.
        .org    0
start:  mov     SP, #0x70
        mov     R0, #0x30
        mov     R2, #64
fill:   mov     A, R2
        xrl     A, #0x5A
        mov     @R0, A
        inc     R0
        djnz    R2, fill
        mov     R6, #100                ; 100 * 200 passes
outer:  mov     R7, #200
pass:   mov     R0, #0x30
        mov     R2, #64
        clr     C
mix:    mov     A, @R0
        rlc     A
        addc    A, R3
        mov     R3, A
        xch     A, @R0
        swap    A
        xrl     A, R3
        mov     B, #7
        mul     AB
        add     A, B
        mov     @R0, A
        inc     R0
        djnz    R2, mix
        inc     DPTR
        djnz    R7, pass
        djnz    R6, outer
done:   sjmp    done
