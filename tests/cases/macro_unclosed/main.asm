; A macro whose .endm is missing.
        nop
        .macro  open
        nop
