; Absolute segments: labels in DSEG, ISEG, XSEG and BSEG take addresses of those spaces,
; and DS and DBIT reserve room there without a byte of code.
        DSEG AT 30H             ; BYTES:
VAR1:   DS 2                    ; BYTES:
VAR2:   DS 1                    ; BYTES:
        ISEG AT 80H             ; BYTES:
STACK:  DS 16                   ; BYTES:
        XSEG AT 1000H           ; BYTES:
XBUF:   DS 100H                 ; BYTES:
XEND:   DS 1                    ; BYTES:
        BSEG AT 10H             ; BYTES:
BFLAG:  DBIT 1                  ; BYTES:
BNEXT:  DBIT 2                  ; BYTES:
        CSEG AT 40H             ; BYTES:
        MOV VAR2,#1             ; BYTES: 75 32 01
        MOV SP,#STACK-1         ; BYTES: 75 81 7F
        MOV DPTR,#XEND          ; BYTES: 90 11 00
        SETB BFLAG              ; BYTES: D2 10
        CLR BNEXT               ; BYTES: C2 11
        DSEG                    ; BYTES:
VAR3:   DS 1                    ; BYTES:
        CSEG                    ; BYTES:
        MOV VAR3,A              ; BYTES: F5 33
        DSEG                    ; BYTES:
        DB 1                    ; ERROR: DB and DW belong in a code segment
        NOP                     ; ERROR: Instruction outside a code segment
        CSEG                    ; BYTES:
        DBIT 1                  ; ERROR: DBIT reserves bits: it belongs in BSEG or a BIT segment
        NOP                     ; BYTES: 00
