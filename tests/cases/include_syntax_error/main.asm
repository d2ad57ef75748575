        .include "bad.inc"
        nop
