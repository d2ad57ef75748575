; Operands that name a label or an equate further down: the first pass leaves them open, and
; the second puts in their values, or reads the line again and reports the check that fails.
        ORG 0                   ; BYTES:
start:  SJMP ahead              ; BYTES: 80 0B
        AJMP ahead              ; BYTES: 01 0D
        LJMP ahead              ; BYTES: 02 00 0D
        MOV DPTR,#table         ; BYTES: 90 00 0E
        DJNZ R7,ahead           ; BYTES: DF 01
        NOP                     ; BYTES: 00
ahead:  RET                     ; BYTES: 22
table:  DW ahead, start         ; BYTES: 00 0D 00 00
        DB LOW(table), count    ; BYTES: 0E 05
count   EQU 5                   ; BYTES:
value   SET 3                   ; BYTES:
        MOV A,#value            ; BYTES: 74 03
value   SET value+1             ; BYTES:
        MOV A,#value            ; BYTES: 74 04
        SJMP far                ; ERROR: Relative offset exceeds -128 / +127
        MOV A,#big              ; ERROR: Expression greater than 8-bits
        AJMP other              ; ERROR: Address outside current 2K page
        DW huge                 ; ERROR: Expression greater than 16-bits
big     EQU 300                 ; BYTES:
huge    EQU 70000               ; BYTES:
other   EQU 900H                ; BYTES:
        ORG 200H                ; BYTES:
far:    RET                     ; BYTES: 22
        END                     ; BYTES:
