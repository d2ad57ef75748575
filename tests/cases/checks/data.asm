; Data directives: items in order, words high byte first, strings one byte per character,
; four bytes to a listing row with the rest on continuation rows.
        .db 1                   ; BYTES: 01
        .db 1, 2, 3, 4          ; BYTES: 01 02 03 04
        .db 1,2,3,4,5,6         ; BYTES: 01 02 03 04 05 06
        .db "AB", 1, "C"        ; BYTES: 41 42 01 43
        .db ""                  ; BYTES:
        .db 255, -1, -127       ; BYTES: FF FF 81
        .dw 0x1234, -1          ; BYTES: 12 34 FF FF
        .dw 65535, -32767       ; BYTES: FF FF 80 01
        .DB 0x1F, 1Fh, 017, 101b, 0b101, 'A'    ; BYTES: 1F 1F 0F 05 05 41
        .equ five, 5            ; BYTES:
        .db five * 3 + 1, 1 | 2 << 3            ; BYTES: 10 11
        .dw *, *                ; BYTES: 20 22 20 22
buf:    .skip 4                 ; BYTES:
        .dw buf                 ; BYTES: 20 26
        .end                    ; BYTES:
        .db 7                   ; BYTES: 07
        .db 256                 ; ERROR: Expression greater than 8-bits
        .db -128                ; ERROR: Expression greater than 8-bits
        .dw -32768              ; ERROR: Expression greater than 16-bits
        .db "abc                ; ERROR: String terminated improperly.
        .db 08                  ; ERROR: Invalid octal digit: 8
        .db 0BAh, 0B0h, 0Bh     ; BYTES: BA B0 0B
        .db 0b102               ; ERROR: Invalid binary digit: 2
        .db 'ab'                ; ERROR: Missing quote in character constant
