; Arithmetic and logic on the accumulator, increment and decrement, and the one-byte
; instructions with fixed operands.
        add a,r0                ; BYTES: 28
        add a,7Fh               ; BYTES: 25 7F
        add a,@r1               ; BYTES: 27
        add a,#1                ; BYTES: 24 01
        addc a,r5               ; BYTES: 3D
        addc a,#0FFh            ; BYTES: 34 FF
        subb a,@r0              ; BYTES: 96
        subb a,b                ; BYTES: 95 F0
        anl a,r3                ; BYTES: 5B
        anl a,#0Fh              ; BYTES: 54 0F
        anl p1,a                ; BYTES: 52 90
        anl p1,#0F0h            ; BYTES: 53 90 F0
        orl a,@r0               ; BYTES: 46
        orl 30h,#1              ; BYTES: 43 30 01
        xrl a,30h               ; BYTES: 65 30
        xrl 30h,a               ; BYTES: 62 30
        xrl 30h,#0FFh           ; BYTES: 63 30 FF
        inc a                   ; BYTES: 04
        inc r6                  ; BYTES: 0E
        inc 30h                 ; BYTES: 05 30
        inc @r0                 ; BYTES: 06
        inc dptr                ; BYTES: A3
        dec a                   ; BYTES: 14
        dec r1                  ; BYTES: 19
        dec sp                  ; BYTES: 15 81
        dec @r1                 ; BYTES: 17
        mul ab                  ; BYTES: A4
        div ab                  ; BYTES: 84
        da a                    ; BYTES: D4
        rl a                    ; BYTES: 23
        rlc a                   ; BYTES: 33
        rr a                    ; BYTES: 03
        rrc a                   ; BYTES: 13
        swap a                  ; BYTES: C4
        nop                     ; BYTES: 00
        add a,#256              ; ERROR: Expression greater than 8-bits
        orl a,@r3               ; ERROR: Illegal indirect register: @r3
        dec dptr                ; ERROR: syntax error
