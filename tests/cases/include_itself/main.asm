        nop
        .include "main.asm"
