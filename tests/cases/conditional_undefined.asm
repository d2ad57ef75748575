; The value of .if must be known in the first pass, as that of .org.
        .if later
        nop
        .endif
later:  nop
