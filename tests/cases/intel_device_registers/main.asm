; A vendor register file that is not beside the program gives its derivative's registers;
; $NOMOD51 has removed the predefined ones first, and one may be declared again.
$NOMOD51
$INCLUDE (AT89X52.INC)
#include <reg52.inc>
P1      DATA    90H
        ORG     0
        MOV     T2CON,#04H
        MOV     RCAP2H,#HIGH 1000H
        SETB    TR2
        MOV     P1,A
        SETB    P1_0
        SJMP    $
