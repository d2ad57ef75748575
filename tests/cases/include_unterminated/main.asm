; An included file ends its last line as the main source does: a statement there needs no
; line feed, and the line after the .include follows.
        .include "last.inc"
        nop
