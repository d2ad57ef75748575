; IRPC: its body once for each character of the text, the parameter replaced by it; the
; listing shows each expansion's lines under the IRPC, marked with '+'. Expected bytes:
; 01 03 05, 58 0A 58 0B, 31 41 32 42.
        IRPC D, 135
        DB D
        ENDM
        IRPC X, <AB> ; angle brackets may stand around the text
        DB 'X', 0&X&H
        ENDM
        IRPC N, 12
        IRPC M, 34
        DB N + M * 10H
        ENDM
        ENDM
