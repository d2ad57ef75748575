; An include name that differs from the file beside it only in letter case finds that file;
; a backslash between directories is a slash.
$INCLUDE(.\DEFS.INC)
        ORG     0
        MOV     A,#ANSWER
        END
