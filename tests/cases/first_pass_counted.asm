	.flag f, 0x30.1
	.db f
	.flag g, 0x100.2
