; Intel-style statements: directives without a period, definitions written NAME EQU value.
COUNT   EQU 10                  ; BYTES:
LED     BIT P1.3                ; BYTES:
FLG     BIT 20H.1               ; BYTES:
RS      EQU P2.1                ; BYTES:
BUF     DATA 30H                ; BYTES:
IBUF    IDATA 80H               ; BYTES:
XBUF    XDATA 1234H             ; BYTES:
TABLE   CODE 0200H              ; BYTES:
V       SET 1                   ; BYTES:
V       SET V+1                 ; BYTES:
start:  MOV A,#COUNT            ; BYTES: 74 0A
        SETB LED                ; BYTES: D2 93
        CLR FLG                 ; BYTES: C2 01
        SETB RS                 ; BYTES: D2 A1
        MOV BUF,A               ; BYTES: F5 30
        MOV R0,#IBUF            ; BYTES: 78 80
        MOV DPTR,#XBUF          ; BYTES: 90 12 34
        MOV DPTR,#TABLE         ; BYTES: 90 02 00
        MOV A,#V                ; BYTES: 74 02
        USING 2                 ; BYTES:
        PUSH AR7                ; BYTES: C0 17
        USING 0                 ; BYTES:
        POP AR0                 ; BYTES: D0 00
        DB 'AB', "C", 1         ; BYTES: 41 42 43 01
        DB ''                   ; BYTES:
        DW 'AB', 1              ; BYTES: 41 42 00 01
        DS 2                    ; BYTES:
?x_1:   NOP                     ; BYTES: 00
        LJMP ?x_1               ; BYTES: 02 00 22
        MOV A,BYTE              ; BYTES: E5 09
BYTE    EQU 9                   ; BYTES:
        DB 1 // a comment       ; BYTES: 01
        DB 2 /* a comment */    ; BYTES: 02
        NAME demo               ; BYTES:
        PUBLIC start, BUF       ; BYTES:
        LJMP start              ; BYTES: 02 00 00
COUNTER EQU     R7              ; BYTES:
ACCU    EQU     A               ; BYTES:
        MOV     COUNTER,#3      ; BYTES: 7F 03
        ADD     ACCU,COUNTER    ; BYTES: 2F
PTR     SET     R0              ; BYTES:
        MOV     @PTR,ACCU       ; BYTES: F6
PTR     SET     R1              ; BYTES:
        MOV     @PTR,ACCU       ; BYTES: F7
COUNTER EQU     R6              ; ERROR: Attempt to redefine symbol: COUNTER
LED     EQU 5                   ; ERROR: Attempt to redefine symbol: LED
COUNT2  EQU LATER               ; ERROR: Expression is undefined in pass 1
        USING 4                 ; ERROR: USING takes a register bank from 0 to 3
        EXTRN CODE (X)          ; ERROR: EXTRN names a symbol of another module: this assembler reads one module
        RSEG CODE_SEG           ; ERROR: RSEG names no segment: CODE_SEG
        .org 0                  ; ERROR: syntax error
        ENDM                    ; ERROR: ENDM without MACRO, REPT or IRP
        EXITM                   ; ERROR: EXITM outside a macro
LATER:  NOP                     ; BYTES: 00
