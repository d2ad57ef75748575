; A source held in memory, as a web request brings it, reads no files.
        nop
        .include "defs.inc"
        nop
