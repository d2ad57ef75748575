; A macro that calls itself would expand without end.
        .macro  again
        nop
        again
        .endm
        again
