; Checks that fail in the second pass, on names defined further down: each is reported on its
; own line, in line order, and the lines between are written as always.
        ORG     100H
        NOP
        SJMP    FAR
        MOV     A,#BIG
        NOP
        AJMP    OTHER
        DW      HUGE, FAR
BIG     EQU     300
HUGE    EQU     70000
OTHER   EQU     900H
        ORG     200H
FAR:    RET
