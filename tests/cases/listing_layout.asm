; listing layout: blank lines, comments, labels alone

here:
	.db 1, 2, 3, 4
	.db 5, 6, 7, 8, 9
	.end
after:	.dw after ; assembled after .end
;2345678901234567890123456789012345678901234567890123456789012345678901234567890
	.db	"tabs",	"cut"	; comment	past	the	sixtieth	column
; the last line has no line feed