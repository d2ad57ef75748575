; The declarations of a C header, as register files beside Keil-style programs hold them;
; a quote written twice inside a double-quoted string; a program's END naming its start.
sfr P5 = 0xF8;                  ; BYTES:
SFR16 DP1 = 0x84;               ; BYTES:
sbit LED = P5^1;                ; BYTES:
sbit KEY = 0x90;                ; BYTES:
START:  SETB LED                ; BYTES: D2 F9
        MOV P5,A                ; BYTES: F5 F8
        CLR KEY                 ; BYTES: C2 90
        MOV DP1,#1              ; BYTES: 75 84 01
        DB "say ""hi""", """"   ; BYTES: 73 61 79 20 22 68 69 22 22
        DB 'it''s'              ; BYTES: 69 74 27 73
        IRPC D                  ; ERROR: syntax error
sbit HALF = ;                   ; ERROR: syntax error
        END START               ; BYTES:
