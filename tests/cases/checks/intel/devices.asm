; The Dallas DS89C4x0's register file, built in for the names its programs include (the
; addresses of its data sheet's special function register map).
$NOMOD51                        ; BYTES:
$INCLUDE (DS89C4XX.INC)         ; BYTES:
        MOV CKCON,#1            ; BYTES: 75 8E 01
        MOV ACON,#0             ; BYTES: 75 9D 00
        MOV TA,#0AAH            ; BYTES: 75 C7 AA
        MOV PMR,A               ; BYTES: F5 C4
        MOV A,STATUS            ; BYTES: E5 C5
        MOV ROMSIZE,#5          ; BYTES: 75 C2 05
        MOV WDCON,#0            ; BYTES: 75 D8 00
        MOV SCON1,#50H          ; BYTES: 75 C0 50
        MOV SBUF1,A             ; BYTES: F5 C1
        MOV EIE,#0              ; BYTES: 75 E8 00
        SETB EWDI               ; BYTES: D2 EC
        MOV DPL1,#0             ; BYTES: 75 84 00
        MOV DPS,#1              ; BYTES: 75 86 01
        SETB TR2                ; BYTES: D2 CA
        MOV A,P1                ; BYTES: E5 90
        MOV A,ZZZ               ; ERROR: Undefined symbol ZZZ
