; Labels, symbols and the location counter: what a statement may define, and where it stops.
start:  nop                     ; BYTES: 00
        .equ limit, 10h         ; BYTES:
        mov a,#limit            ; BYTES: 74 10
        ljmp start              ; BYTES: 02 20 00
alone:                          ; BYTES:
        sjmp alone              ; BYTES: 80 FE
        mov a,#ahead            ; BYTES: 74 0C
        .equ ahead, 0Ch         ; BYTES:
start:  nop                     ; ERROR: Attempt to redefine symbol: start
        .equ acc, 5             ; ERROR: Attempt to redefine symbol: ACC
        .equ early, later       ; ERROR: Expression is undefined in pass 1
        .org later              ; ERROR: Expression is undefined in pass 1
        .org 0x10000            ; ERROR: Value greater than 16-bits
        .org -32768             ; ERROR: Value greater than 16-bits
        .org -1                 ; ERROR: Location counter has exceeded 16-bits
add:    nop                     ; ERROR: syntax error
        mov a,#1 ? 2            ; ERROR: syntax error
later:  nop                     ; BYTES: 00
