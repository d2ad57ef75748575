; Without -W the plain form says nothing of the lines that -W reports.
	clr	p1
	.db	010, 1 << 2 + 1
	.end
	nop
