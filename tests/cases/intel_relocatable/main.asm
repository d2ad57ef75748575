; Relocatable segments of a program of one module: each is placed, in the order the source
; declares it, at the lowest free address of its space that no absolute segment uses (and, in
; the internal RAM, after register bank 0).
$NOMOD51
$INCLUDE (REG52.INC)
        NAME    MAIN
?PR?MAIN    SEGMENT CODE
?DT?MAIN    SEGMENT DATA
?BI?MAIN    SEGMENT BIT
?C_C51STARTUP SEGMENT CODE
        PUBLIC  START
        RSEG    ?DT?MAIN
COUNT:  DS      1
TEMP:   DS      2
        RSEG    ?BI?MAIN
FLAG:   DBIT    1
        CSEG    AT 0
        LJMP    START
        CSEG    AT 0BH
        LJMP    T0ISR
        RSEG    ?PR?MAIN
START:  MOV     SP,#5FH
        MOV     COUNT,#10
LOOP:   CALL    WORK
        DJNZ    COUNT,LOOP
        SJMP    $
T0ISR:  SETB    FLAG
        RETI
        RSEG    ?C_C51STARTUP
WORK:   MOV     TEMP,A
        MOV     TEMP+1,A
        JMP     LOOP
        END
