        .if 0
        nop
        .else
        nop
        .else
        nop
        .endif
