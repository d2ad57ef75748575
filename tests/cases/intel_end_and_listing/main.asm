$TITLE(listing controls) PAGEWIDTH(80)
; $NOLIST leaves lines out of the listing until $LIST; nothing after END is assembled.
        ORG     0
        NOP
$NOLIST
        NOP
$LIST
        DSEG    AT 30H
COUNT:  DS      1
        CSEG
        MOV     COUNT,#1
        END
        this line is not read
