; Forms that programs bring from other assemblers, which the default syntax reads as they do:
; $ for the location counter, high(x) and low(x), the comparisons and logical operators of
; C, and the generic jmp and call.
        .org 100h               ; BYTES:
here:   sjmp $                  ; BYTES: 80 FE
        .dw $, *                ; BYTES: 01 02 01 02
        mov a,#high(1234h)      ; BYTES: 74 12
        mov a,#low(1234h)       ; BYTES: 74 34
        mov a,#HIGH (here+200h) ; BYTES: 74 03
        mov a,#low(here) + 1    ; BYTES: 74 01
        .db 1 < 2, 2 < 1, 2 <= 2, 3 > 2, 2 >= 3 ; BYTES: 01 00 01 01 00
        .db 3 == 3, 3 != 3, 1 && 2, 0 && 2, 0 || 2, !0, !5 ; BYTES: 01 00 01 00 01 01 00
        .db 1 + 1 == 2, 1 | 2 == 3, 1 < 2 && 3 > 2 ; BYTES: 01 01 01
        .db 1 << 2 < 5          ; BYTES: 01
        .db 8 >> 1 > 3          ; BYTES: 01
        jmp here                ; BYTES: 80 DF
        call here               ; BYTES: 31 00
        jmp later               ; BYTES: 80 02
        call later              ; BYTES: 31 27
later:  ret                     ; BYTES: 22
call:   nop                     ; BYTES: 00
        .org 2000h              ; BYTES:
        jmp here                ; BYTES: 02 01 00
        call here               ; BYTES: 12 01 00
        mov a,#high 1234h       ; ERROR: syntax error
        mov a,#low(1234h        ; ERROR: syntax error
        .db 1 = 1               ; ERROR: syntax error
        .db 1 & & 1             ; ERROR: syntax error
