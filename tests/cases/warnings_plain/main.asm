; Each line that assembles but seldom means what it says, with -W; the bytes are those of a
; run without -W. No .org: the first byte lands at 2000h.
start:	mov	a, #1
; A byte register where a bit is meant: the bit whose address is the byte's.
	clr	p1		; C2 90, P1.0
	setb	acc		; D2 E0, ACC.0
	mov	c, p1		; A2 90
	mov	p1, c		; 92 90
	cpl	sp		; B2 81, P0.1: SP has no bits
	clr	p1.0		; a bit: no warning
	setb	ea		; a bit name: no warning
; A leading zero is octal.
	.db	010, 007, 0100, 10, 0x10, 010h, 0
; Grouped otherwise than C groups it.
	.db	-922 >> 8	; FD, C: FC
	.db	6 | 1 & 2	; 02, C: 06
	.db	1 << 2 + 1	; 05, C: 08
	.db	(6 | 1) & 2, 6 | (1 & 2), (1 << 2) + 1, -(922 >> 8)
	.db	1 + (2 << 3 + 1)	; the group is checked on its own
	.db	2 * 3 + 4, 8 >> 1 >> 1, -3 * 2, 1 - 2 - 3	; the same in both
; A decimal number where '#' would make it a number.
	add	a, 10
	cjne	a, 10, start
	mov	r0, 5
	mov	a, #10		; no warning
	mov	a, 30h		; no warning: hexadecimal, an address
	mov	a, scon		; no warning: a name
	.end
	nop			; assembled all the same, reported once
	nop
