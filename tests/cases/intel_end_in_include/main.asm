; END read in an included file ends the program there; a line of the main source above the
; include that the second pass finds wrong names no file.
        ORG     0
        MOV     A,#X
$INCLUDE(ending.inc)
        NOP
