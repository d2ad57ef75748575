; A string must end on its own line.
	.db "abc
