; Macros of the Intel-style syntax: NAME MACRO params ... ENDM, LOCAL, REPT, IRP, EXITM.
$MOD52
WAIT    MACRO   COUNT
        LOCAL   AGAIN
        MOV     R7,#COUNT
AGAIN:  DJNZ    R7,AGAIN
        ENDM
STORE   MACRO   WHERE, WHAT
        MOV     WHERE,#WHAT
        ENDM
        ORG     0
        LJMP    START
        ORG     30H
START:  WAIT    10
        WAIT    20
        STORE   P1, 0FFH
        STORE   <DPL>, <LOW 1234H>
        REPT    3
        RL      A
        ENDM
        IRP     R, <R0, R1, R2>
        MOV     R, #0
        ENDM
        REPT    5
        NOP
        EXITM
        ENDM
        SJMP    $
        END
