; LOCAL names its labels only at the start of a body: one further down is refused where the
; expansion reaches it, naming the call.
WAIT    MACRO
        NOP
        LOCAL   AGAIN
AGAIN:  SJMP    AGAIN
        ENDM
        ORG     0
        WAIT
        END
