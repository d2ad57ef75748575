start:	.db 1, 2
	.org start + 1
	.db 3
	.db 4
