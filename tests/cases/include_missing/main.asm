        nop
        .include "missing.inc"
