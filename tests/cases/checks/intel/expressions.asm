; ASM51's operators and their order, highest first: ( ); HIGH LOW; * / MOD SHL SHR;
; + - (unary too); the relations; NOT; AND; OR XOR. A true relation is all ones.
        ORG 100H                ; BYTES:
        MOV A,#HIGH 1234H       ; BYTES: 74 12
        MOV A,#LOW 1234H        ; BYTES: 74 34
        MOV A,#HIGH 1234H+1     ; BYTES: 74 13
        MOV A,#HIGH (1234H+100H) ; BYTES: 74 13
        MOV A,#2+3*4            ; BYTES: 74 0E
        MOV A,#10 MOD 4         ; BYTES: 74 02
        MOV A,#1+1 SHL 4        ; BYTES: 74 11
        MOV A,#80H SHR 3        ; BYTES: 74 10
        MOV A,#0F0H AND 3CH     ; BYTES: 74 30
        MOV A,#0F0H OR 0FH      ; BYTES: 74 FF
        MOV A,#0FFH XOR 0FH     ; BYTES: 74 F0
        MOV A,#1 OR 2 AND 0     ; BYTES: 74 01
        MOV A,#NOT 0F0H AND 0FFH ; BYTES: 74 0F
        MOV A,#3 EQ 3 AND 1     ; BYTES: 74 01
        MOV A,#3 = 4 OR 5       ; BYTES: 74 05
        MOV A,#2 < 3 AND 7      ; BYTES: 74 07
        MOV A,#5 <> 5 OR 2      ; BYTES: 74 02
        MOV A,#5 NE 4 AND 2     ; BYTES: 74 02
        MOV A,#4 GE 4 AND 4     ; BYTES: 74 04
        MOV A,#4 >= 5 OR 8      ; BYTES: 74 08
        MOV A,#4 LT 4 OR 9      ; BYTES: 74 09
        MOV A,#4 LE 4 AND 6     ; BYTES: 74 06
        MOV A,#4 GT 3 AND 3     ; BYTES: 74 03
        MOV A,#4 > 3 AND 1 + 1  ; BYTES: 74 02
        MOV A,#(2 = 2) AND 0FFH ; BYTES: 74 FF
        MOV A,#-1 AND 0FFH      ; BYTES: 74 FF
        MOV A,#-2*3             ; BYTES: 74 FA
        MOV A,#+5               ; BYTES: 74 05
        MOV A,#7/2              ; BYTES: 74 03
        DW 1=1, NOT 0           ; BYTES: FF FF FF FF
here:   SJMP $                  ; BYTES: 80 FE
        DW $, here              ; BYTES: 01 40 01 3E
        MOV A,#1 AND            ; ERROR: syntax error
        MOV A,#(1               ; ERROR: syntax error
