; The symbol file: every name the program defined, sorted without regard to letter case.
        .equ    Beta, 12345h        ; beyond 16 bits: eight digits
        .equ    alpha, -1           ; two's complement
        .flag   acc, 20h.1          ; a predefined name given a new value is listed
        .flag   _flag, 20h.2
        .flag   _flag, 21h.3        ; the last definition counts
        .include "more.inc"
start:  mov     dptr,#Gamma
a1:     sjmp    start
