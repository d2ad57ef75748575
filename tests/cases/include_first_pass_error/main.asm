; A counted error of the first pass in an included file: the run stops after the first pass,
; and no object or symbol file is left.
        .include "bits.inc"
start:  nop
