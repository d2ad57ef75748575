; The editor form reports the warnings without -W, each with its column and its hint; they
; leave the object and the exit status alone.
	.org	0
	ljmp	main
	.org	30h
main:	mov	a, #(1 << 4 + 1)
	mov	c, acc
	jb	psw, main
	.db	-1 >> 1, 012
	sjmp	main
	.end
trailer:
