; Macros of the default syntax: parameters replaced as text, local labels of their own in
; each expansion, .rept and .irp, .exitm, .if inside a body, and a macro from an included file.
        .include "macros.inc"
        .macro  delay count
        .local  again
        mov     r7,#count
again:  djnz    r7,again
        .endm
        .macro  load reg, value
        .if value
        mov     reg,#value
        .else
        mov     reg,a
        .exitm
        .endif
        nop
        .endm
start:  delay   3
        delay   250
        load    r0, 12h
        load    r1, 0
        .rept   2
        inc     a
        .endm
        .irp    port, <p0, p1, p2>
        mov     port,a
        .endm
        swap_nibbles 30h
        sjmp    start
