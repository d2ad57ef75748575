; Jumps, calls and branches: relative offsets count from the address after the instruction,
; absolute jumps keep the low 11 bits within the 2K page of that address.
        .org 2010h              ; BYTES:
loop:   djnz r2,loop            ; BYTES: DA FE
        sjmp *                  ; BYTES: 80 FE
        jb 20h.0,*              ; BYTES: 20 00 FD
        jnb p1.0,*              ; BYTES: 30 90 FD
        jbc tf0,*               ; BYTES: 10 8D FD
        djnz r0,*               ; BYTES: D8 FE
        djnz 30h,*              ; BYTES: D5 30 FD
        cjne a,#1,*             ; BYTES: B4 01 FD
        cjne a,30h,next         ; BYTES: B5 30 00
next:   cjne r7,#2,next         ; BYTES: BF 02 FD
        cjne @r1,#3,*+3         ; BYTES: B7 03 00
        jc *+2                  ; BYTES: 40 00
        jnc *                   ; BYTES: 50 FE
        jz *+129                ; BYTES: 60 7F
        jnz *-126               ; BYTES: 70 80
        sjmp later              ; BYTES: 80 00
later:  jmp @a+dptr             ; BYTES: 73
        jmp @dptr+a             ; BYTES: 73
        ret                     ; BYTES: 22
        reti                    ; BYTES: 32
        sjmp *+130              ; ERROR: Relative offset exceeds -128 / +127
        djnz 30h,*-126          ; ERROR: Relative offset exceeds -128 / +127
        jmp #loop               ; ERROR: syntax error
        .org 2000h              ; BYTES:
        ajmp 2345h              ; BYTES: 61 45
        acall 2345h             ; BYTES: 71 45
        ljmp 1234h              ; BYTES: 02 12 34
        lcall 0FFFFh            ; BYTES: 12 FF FF
        .org 27FCh              ; BYTES:
        acall 2800h             ; ERROR: Address outside current 2K page
        .org 27FEh              ; BYTES:
        acall 2800h             ; BYTES: 11 00
        ljmp 10000h             ; ERROR: Address greater than 16-bits
        acall -1                ; ERROR: Address outside current 2K page
