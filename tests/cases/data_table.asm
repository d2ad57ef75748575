; message table with forward references
	.org 0x100
table:	.dw msg_hello, msg_bye, table_end - table
count:	.db (table_end - table) / 2, 'A' + 1
msg_hello: .db "Hello", 0
msg_bye:   .db "Bye", 13, 10, 0
table_end:
	.equ size, table_end - table
	.dw size, * , -1
