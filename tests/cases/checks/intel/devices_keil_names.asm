; Keil's names for the Atmel register files, REGX51.INC and REGX52.INC, give the AT89x51's
; and the AT89x52's registers.
$NOMOD51                        ; BYTES:
$INCLUDE (REGX52.INC)           ; BYTES:
        MOV T2MOD,#1            ; BYTES: 75 C9 01
        SETB TR2                ; BYTES: D2 CA
        MOV RCAP2H,#0FFH        ; BYTES: 75 CB FF
        MOV A,P1                ; BYTES: E5 90
        MOV A,CKCON             ; ERROR: Undefined symbol CKCON
