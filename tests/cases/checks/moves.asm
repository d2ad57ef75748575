; The MOV family and its relatives: every operand form with its opcode and operand order.
        mov a,r7                ; BYTES: EF
        mov a,30h               ; BYTES: E5 30
        mov a,@r1               ; BYTES: E7
        mov a,#12h              ; BYTES: 74 12
        mov a,#255              ; BYTES: 74 FF
        mov a,#-1               ; BYTES: 74 FF
        mov a,#-127             ; BYTES: 74 81
        MOV A,ACC               ; BYTES: E5 E0
        mov 30h,a               ; BYTES: F5 30
        mov 30h,#5              ; BYTES: 75 30 05
        mov r7,a                ; BYTES: FF
        mov r0,30h              ; BYTES: A8 30
        mov r3,#7               ; BYTES: 7B 07
        mov 30h,r2              ; BYTES: 8A 30
        mov 30h,40h             ; BYTES: 85 40 30
        mov 30h,@r0             ; BYTES: 86 30
        mov @r1,a               ; BYTES: F7
        mov @r0,30h             ; BYTES: A6 30
        mov @r1,#5              ; BYTES: 77 05
        mov dptr,#1234h         ; BYTES: 90 12 34
        mov dptr,#-1            ; BYTES: 90 FF FF
        mov c,20h.3             ; BYTES: A2 03
        mov 21h.2,c             ; BYTES: 92 0A
        mov 0Ah,c               ; BYTES: 92 0A
        movc a,@a+dptr          ; BYTES: 93
        movc a,@dptr+a          ; BYTES: 93
        movc a,@a+pc            ; BYTES: 83
        movc a,@pc+a            ; BYTES: 83
        movx a,@r1              ; BYTES: E3
        movx a,@dptr            ; BYTES: E0
        movx @r0,a              ; BYTES: F2
        movx @dptr,a            ; BYTES: F0
        xch a,r1                ; BYTES: C9
        xch a,30h               ; BYTES: C5 30
        xch a,@r0               ; BYTES: C6
        xchd a,@r1              ; BYTES: D7
        push acc                ; BYTES: C0 E0
        pop psw                 ; BYTES: D0 D0
        mov a,@r2               ; ERROR: Illegal indirect register: @r2
        movx a,@R7              ; ERROR: Illegal indirect register: @r7
        xch a,#5                ; ERROR: Immediate mode is illegal
        xchd a,r1               ; ERROR: Invalid addressing mode
        mov a,#256              ; ERROR: Expression greater than 8-bits
        mov a,#-128             ; ERROR: Expression greater than 8-bits
        mov dptr,#-32768        ; ERROR: Expression greater than 16-bits
        mov 100h.1,c            ; ERROR: Expression greater than 8-bits ; ERROR: Bit address exceeds 8-bits ; ERROR: Invalid bit addressable RAM location
        mov a,#nowhere          ; ERROR: Undefined symbol nowhere
        push a                  ; ERROR: syntax error
