; More than 1000000 expanded lines end the run.
        .rept   1000
        .rept   1001
        .if 0
        .endif
        .endm
        .endm
