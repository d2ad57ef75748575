        nop
        .else
        nop
