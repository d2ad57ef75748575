; A second .else is found in a block that is passed over, too.
        .if 0
        .if 1
        .else
        .else
        .endif
        .endif
