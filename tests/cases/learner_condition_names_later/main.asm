; The first pass decides each .if, so its condition names only what stands above it.
.if FAST
.endif
.equ FAST, 1
