; Intel-style numbers: a suffix names the base, and a leading zero is no octal mark.
        MOV A,#0FFH             ; BYTES: 74 FF
        MOV A,#0ffh             ; BYTES: 74 FF
        MOV A,#017              ; BYTES: 74 11
        MOV A,#08               ; BYTES: 74 08
        MOV A,#17Q              ; BYTES: 74 0F
        MOV A,#17o              ; BYTES: 74 0F
        MOV A,#1010B            ; BYTES: 74 0A
        MOV A,#99D              ; BYTES: 74 63
        MOV A,#0x1F             ; BYTES: 74 1F
        MOV A,#0B0H             ; BYTES: 74 B0
        MOV A,#0D                ; BYTES: 74 00
        MOV A,#'A'              ; BYTES: 74 41
        MOV A,#''''             ; BYTES: 74 27
        MOV A,#';'              ; BYTES: 74 3B
        MOV A,#19Q              ; ERROR: Invalid octal digit: 9
        MOV A,#12B              ; ERROR: Invalid binary digit: 2
        MOV A,#1FD              ; ERROR: Invalid decimal digit: F
        MOV A,#1F               ; ERROR: Invalid decimal digit: F
        MOV A,#'AB              ; ERROR: String terminated improperly.
