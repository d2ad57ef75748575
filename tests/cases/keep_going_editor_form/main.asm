; Mistakes of both passes, one in an included file: the editor form reports each, and the run
; fails as the first one made it fail (no object; the listing as the first pass left it).
	.org	0
start:	mov	a, #0FFh
	mvo	a, #1
loop:	mov	r0, r1		; 'loop' counts as defined: its use below is no error
	sjmp	lopp
	setb	p1.8
	.include "defs.inc"
	mov	scon, #size
	djnz	r7, loop
	sjmp	start
