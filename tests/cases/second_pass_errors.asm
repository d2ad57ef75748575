	.db 255, 256, -128
	.dw -32768, 1 / later
later:	.db "ok"
