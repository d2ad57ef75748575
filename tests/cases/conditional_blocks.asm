; Conditional assembly: the first pass decides each .if, and the lines that are passed over
; are listed without address or bytes and never scanned.
        .equ    board, 2
        .equ    debug, 0
        .org    0
        .if     board - 2           ; 0: the lines after .else
        mov     p1,#1
        .else
        .if     board - 1           ; 1: the lines before .else
        mov     p1,#2
        .else
        mov     p1,#3
        .endif
        .endif
        .if     debug
        this line ( is never " scanned 0x9z \q
        .if     1                   ; nested in a skipped block: structure only
        .else
        .endif
        .include "not read.inc"
        .else
        nop
        .endif
        .IF     debug | 1
        .Else
        .ENDIF
        .  if   -1                  ; any value but 0 is true
        inc     a
        .endif
; The directive words are names, so these are labels and symbols as before.
include: nop
if:     nop
else:   sjmp    if
endif:  .db     1
        .equ    iffy, endif - include
        mov     a,#iffy
