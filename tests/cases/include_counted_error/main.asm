; A counted error of the second pass in an included file names that file; the run completes
; and leaves all its files, with exit status 1.
        nop
        .include "table.inc"
        nop
