; A diagnostic on a line of an expansion names that line and the call.
        .macro  put value
        nop
        mov     a,#value
        .endm
        nop
        put     1
        put     nowhere
