        nop
        .include "defs.inc"
