; The STC89C5x's register file, built in for the names its programs include (the addresses
; of the STC89C51RC data sheet's special function register map).
$NOMOD51                        ; BYTES:
$INCLUDE (STC89C52RC.INC)       ; BYTES:
        MOV AUXR,#1             ; BYTES: 75 8E 01
        MOV AUXR1,#0            ; BYTES: 75 A2 00
        MOV IPH,#0              ; BYTES: 75 B7 00
        MOV XICON,A             ; BYTES: F5 C0
        MOV P4,#0FH             ; BYTES: 75 E8 0F
        MOV T2CON,#4            ; BYTES: 75 C8 04
        SETB TR0                ; BYTES: D2 8C
        MOV A,P1                ; BYTES: E5 90
        MOV A,CKCON             ; ERROR: Undefined symbol CKCON
