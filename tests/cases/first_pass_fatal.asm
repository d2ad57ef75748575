	.db 1
	.org later
later:
