; An included file ends its last line as the main source does: a statement needs its line feed.
        .include "last.inc"
        nop
