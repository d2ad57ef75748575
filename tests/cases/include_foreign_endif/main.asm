; A block belongs to the file that opens it: an included file cannot close it.
        .if 1
        .include "close.inc"
