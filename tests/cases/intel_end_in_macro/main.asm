; END in the expansion of a macro ends the program there. The second pass reads the lines
; before it again under the file's own name: the branch out of reach is reported on line 8.
STOP    MACRO
        END
        ENDM
        ORG     0
        NOP
        SJMP    FAR
        DS      300
FAR:    NOP
        STOP
        NOP
