; A program whose lines name what comes further down: the listing, the object and the symbol
; file are those of a second pass that reads each of them again.
COUNT   EQU     10
LED     BIT     P1.0
PORT    DATA    90H
STEP    SET     1
        ORG     0
START:  JMP     MAIN            ; generic: SJMP or AJMP as the first pass chose
        CALL    WAIT
        CSEG    AT 30H
MAIN:   MOV     DPTR,#TABLE
        MOV     R7,#COUNT
LOOP:   SETB    LED
        MOV     PORT,A
        MOV     A,#STEP
STEP    SET     STEP+1
        ADD     A,#STEP
        DJNZ    R7,LOOP
        CJNE    A,#3,DONE
        DS      4
DONE:   LCALL   WAIT
        SJMP    $

WAIT:   MOV     R6,#LOW(DELAY)
        DJNZ    R6,$
        RET
DELAY   EQU     200
TABLE:  DB      'on', COUNT, LAST - TABLE
        DW      TABLE, DONE, START
LAST:   NOP
        NAME    BLINK
        PUBLIC  WAIT
        END     START
        not read
