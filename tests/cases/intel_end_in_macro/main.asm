; END read in an expansion ends the program there. A line above the call that the second pass
; finds wrong is the main source's own line, named as such.
A_LONG_MACRO_NAME MACRO
        NOP
        END
        ENDM
        ORG     0
        MOV     A,#X
        A_LONG_MACRO_NAME
        NOP
