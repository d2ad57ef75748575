; instruction_tour.asm -- runs a wide set of 8051 instructions and leaves each result in
; internal RAM from 40h on, for the simulator test to compare with what the instructions
; must compute. Every block writes its own result byte; the program ends at the label done.

        .flag   flag5, 0x20.5           ; a bit name for bit 5 of RAM byte 20h

        .org    0
        ljmp    start

        .org    0x30
start:  mov     SP, #0x70               ; stack above the result bytes

; MOV direct,direct copies its second operand into its first.
        mov     0x60, #0x5A
        mov     0x40, #0
        mov     0x40, 0x60              ; 40h = 5Ah, 60h unchanged

; Bits of the bit-addressable RAM, by selector and by .flag name.
        mov     0x20, #0
        setb    0x20.3
        setb    0x20.7
        setb    flag5
        cpl     0x20.0
        clr     0x20.3
        mov     0x41, 0x20              ; A1h

; Carry-flag logic, and MOV bit,C with a selector.
        mov     0x21, #0
        mov     C, 0x20.7               ; C = 1
        mov     0x21.0, C
        anl     C, /0x20.3              ; 20h.3 is clear: C stays 1
        anl     C, !0x20.6              ; the other spelling of the complement
        mov     0x21.1, C
        orl     C, 0x20.4
        cpl     C                       ; C = 0
        orl     C, 0x20.0               ; C = 1
        mov     0x21.2, C
        anl     C, 0x20.4               ; 20h.4 is clear: C = 0
        mov     0x21.3, C
        mov     0x42, 0x21              ; 07h

; A jump table: JMP @A+DPTR into a row of AJMPs of two bytes each.
        mov     DPTR, #jump_table
        mov     A, #2
        rl      A
        jmp     @A+DPTR
jump_table:
        ajmp    case0
        ajmp    case1
        ajmp    case2
case0:  mov     0x43, #0x10
        sjmp    cases_done
case1:  mov     0x43, #0x11
        sjmp    cases_done
case2:  mov     0x43, #0x12
cases_done:

; DJNZ: the sum 10 + 9 + ... + 1.
        mov     R2, #10
        clr     A
sum_loop:
        add     A, R2
        djnz    R2, sum_loop
        mov     0x44, A

; CJNE: count up to 7.
        mov     R3, #0
count_loop:
        inc     R3
        cjne    R3, #7, count_loop
        mov     0x45, R3

; MUL AB and DIV AB.
        mov     A, #0x47
        mov     B, #0x3B
        mul     AB
        mov     0x46, B
        mov     0x47, A
        mov     A, #200
        mov     B, #7
        div     AB
        mov     0x48, A
        mov     0x49, B

; DA A after a BCD addition, SWAP, SUBB with a borrow, RL.
        mov     A, #0x38
        add     A, #0x49
        da      A
        mov     0x4A, A
        mov     A, #0x1E
        swap    A
        mov     0x4B, A
        setb    C
        mov     A, #0x50
        subb    A, #0x20
        mov     0x4C, A
        mov     A, #0x81
        rl      A
        mov     0x4D, A

; PUSH and POP.
        mov     A, #0x33
        push    ACC
        clr     A
        pop     0x4E

; LCALL, ACALL and RET.
        mov     0x4F, #0
        lcall   bump
        acall   bump

; MOVX through DPTR.
        mov     DPTR, #0x1234
        mov     A, #0xA5
        movx    @DPTR, A
        clr     A
        movx    A, @DPTR
        mov     0x51, A

; XCH and XCHD, with an indirect register.
        mov     A, #0x12
        mov     0x57, #0x34
        xch     A, 0x57                 ; A = 34h, 57h = 12h
        mov     R0, #0x58
        mov     @R0, #0x9C
        xchd    A, @R0                  ; A = 3Ch, 58h = 94h
        mov     0x59, A

; MOVC A,@A+PC: the table follows the SJMP after the MOVC.
        mov     A, #2
        add     A, #2                   ; step over the two bytes of the SJMP
        movc    A, @A+PC
        sjmp    pc_table_end
        .db     0x11, 0x22, 0x33, 0x44
pc_table_end:
        mov     0x5A, A

; Conditional branches, each tested both ways; every one that goes the right way sets a bit.
        mov     0x55, #0
        setb    C
        jnc     cond1_end
        jc      cond1_ok
        sjmp    cond1_end
cond1_ok:
        orl     0x55, #0x01
cond1_end:
        clr     C
        jc      cond2_end
        jnc     cond2_ok
        sjmp    cond2_end
cond2_ok:
        orl     0x55, #0x02
cond2_end:
        clr     A
        jnz     cond3_end
        jz      cond3_ok
        sjmp    cond3_end
cond3_ok:
        orl     0x55, #0x04
cond3_end:
        mov     A, #1
        jz      cond4_end
        jnz     cond4_ok
        sjmp    cond4_end
cond4_ok:
        orl     0x55, #0x08
cond4_end:
        mov     0x22, #0x05             ; 22h.0 and 22h.2 set
        jnb     0x22.2, cond5_end
        jb      0x22.0, cond5_ok
        sjmp    cond5_end
cond5_ok:
        orl     0x55, #0x10
cond5_end:
        jbc     0x22.0, cond6_ok        ; set: JBC jumps and clears it
        sjmp    cond6_end
cond6_ok:
        orl     0x55, #0x20
cond6_end:
        jbc     0x22.0, cond7_end       ; now clear: JBC falls through
        orl     0x55, #0x40
cond7_end:
        mov     0x56, 0x22

; SJMP at its longest reach forwards (+127): an early landing runs INC R5 instructions.
        mov     R5, #0
        mov     0x53, #0xEE
        sjmp    forward_target
        ; 127 filler bytes, each 0Dh (INC R5)
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
        .db     0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D
forward_target:
        mov     0x53, R5                ; 0 unless a filler byte ran

; SJMP at its longest reach backwards (-128): an early landing runs INC R4 instructions.
        mov     R4, #0
        mov     0x54, #0xEE
        ljmp    backward_jump           ; too far for SJMP
        ; 4 filler bytes, each 0Ch (INC R4)
        .db     0x0C, 0x0C, 0x0C, 0x0C
backward_target:
        mov     0x54, R4
        sjmp    backward_done
        ; 122 filler bytes, never run
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
        .db     0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C
backward_jump:
        sjmp    backward_target
backward_done:

done:   sjmp    done

bump:   inc     0x4F
        ret
