start:	mov	A,#12h
	.org 0x2010
loop:	djnz r2,loop
	.org 0x2020
	.dw 0x1234, -1
	.equ x, 5
	sjmp *
