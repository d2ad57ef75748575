        .if 1
        .include "open.inc"
        .endif
