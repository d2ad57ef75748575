; Bit operands: a plain bit address or a byte address with a bit selector, the carry flag,
; and the names that the flag directive defines.
        setb c                  ; BYTES: D3
        clr c                   ; BYTES: C3
        cpl c                   ; BYTES: B3
        clr a                   ; BYTES: E4
        cpl a                   ; BYTES: F4
        setb 20h.0              ; BYTES: D2 00
        setb 2Fh.7              ; BYTES: D2 7F
        setb 80h.1              ; BYTES: D2 81
        setb 0F8h.7             ; BYTES: D2 FF
        setb p1.3               ; BYTES: D2 93
        setb 0D7h               ; BYTES: D2 D7
        setb cy                 ; BYTES: D2 D7
        clr ea                  ; BYTES: C2 AF
        cpl 21h.0               ; BYTES: B2 08
        anl c,20h.1             ; BYTES: 82 01
        anl c,/20h.1            ; BYTES: B0 01
        anl c,!20h.1            ; BYTES: B0 01
        orl c,acc.7             ; BYTES: 72 E7
        orl c,/ov               ; BYTES: A0 D2
        mov c,p                 ; BYTES: A2 D0
        .flag led, p1.3         ; BYTES:
        setb led                ; BYTES: D2 93
        .flag ready, 0x2F.7     ; BYTES:
        clr ready               ; BYTES: C2 7F
        setb a                  ; ERROR: Invalid addressing mode
        setb 30h.0              ; ERROR: Invalid bit addressable RAM location
        setb 1Fh.0              ; ERROR: Invalid bit addressable RAM location
        setb 81h.0              ; ERROR: Invalid bit addressable RAM location
        setb 100h               ; ERROR: Bit address exceeds 8-bits
        setb 100h.1             ; ERROR: Bit address exceeds 8-bits ; ERROR: Invalid bit addressable RAM location
        setb nowhere            ; ERROR: Symbol nowhere undefined
        setb 20h.8              ; ERROR: syntax error
        setb 20h+1              ; ERROR: syntax error
        .flag h, 0x30.0         ; ERROR: Invalid bit addressable RAM location
        .flag k, unknown.0      ; ERROR: Symbol unknown must be defined in pass 1
