; -Werror reports the warnings as counted errors of the second pass: the run fails, and the
; object and listing stay complete.
	.org	0
	setb	p3
	.db	017
