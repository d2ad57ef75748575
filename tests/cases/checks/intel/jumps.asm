; Generic JMP and CALL. A target the first pass knows picks the shortest form that reaches
; it: SJMP, then AJMP or ACALL within the 2K page of the next instruction, then LJMP or LCALL.
; A target further down is taken as near: SJMP when it reaches, else AJMP; ACALL for CALL;
; when the first pass ends and shows that two bytes do not reach it, LJMP or LCALL.
        ORG 0                   ; BYTES:
start:  NOP                     ; BYTES: 00
        JMP start               ; BYTES: 80 FD
        CALL start              ; BYTES: 11 00
        JMP ahead               ; BYTES: 80 02
        CALL ahead              ; BYTES: 11 09
ahead:  JMP $                   ; BYTES: 80 FE
        JMP farther             ; BYTES: 21 90
        ORG 190H                ; BYTES:
farther: NOP                    ; BYTES: 00
        ORG 1000H               ; BYTES:
page2:  NOP                     ; BYTES: 00
        ORG 1100H               ; BYTES:
        JMP page2               ; BYTES: 01 00
        CALL page2              ; BYTES: 11 00
        ORG 1800H               ; BYTES:
        JMP page2               ; BYTES: 02 10 00
        CALL page2              ; BYTES: 12 10 00
        JMP @A+DPTR             ; BYTES: 73
        JMP beyond              ; BYTES: 02 30 00
        CALL beyond             ; BYTES: 12 30 00
here:   JMP here2+800H          ; ERROR: JMP to a later target out of reach of two bytes
        CALL here2+800H         ; ERROR: CALL to a later target outside the current 2K page
here2:  NOP                     ; BYTES: 00
        ORG 3000H               ; BYTES:
beyond: RET                     ; BYTES: 22
