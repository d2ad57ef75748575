; The first pass decides each .if, and the second assembles the same lines: here the .flag
; below gives lab a new value, which the second pass sees above it (lab - 2000h is then not
; 0), yet the .db stays out and after keeps its address.
lab:    nop
        .if     lab - 2000h
        .db     1, 2, 3
        .endif
        .flag   lab, 20h.0
after:  sjmp    after
