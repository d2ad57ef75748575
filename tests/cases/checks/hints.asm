; What the editor form and the records say of a line, beyond its default message: where it
; points, what it found there, what would be accepted and the fix.

; Every directive is named, those whose words are names (.include, .if, .else, .endif) too.
	.inclde "x.inc" ; ERROR: syntax error ; AT: 3-9 '.inclde' is not a directive ; HINT: the directives are .org, .db, .dw, .skip, .equ, .flag, .end, .include, .if, .else, .endif, .macro, .endm, .local, .rept, .irp and .exitm
	.iff 1 ; ERROR: syntax error ; AT: 3-6 '.iff' is not a directive ; HINT: the directives are .org, .db, .dw, .skip, .equ, .flag, .end, .include, .if, .else, .endif, .macro, .endm, .local, .rept, .irp and .exitm

; An escaped character constant is one token of four characters.
ch:	'\n' ; ERROR: syntax error ; AT: 5-9 expected an instruction or a directive, found ''\n''

; A bit is named with .flag, which the fix writes; .equ names values.
RS equ P2.1 ; ERROR: syntax error ; AT: 4-7 'equ' is a directive here ; HINT: write '.flag RS, P2.1', or assemble with -fsyntax=intel ; FIX: .flag RS, P2.1
	.equ RS, P2.1 ; ERROR: syntax error ; AT: 13-15 '.equ' names a value, and a bit is named with '.flag' ; HINT: write '.flag RS, P2.1' ; FIX: .flag RS, P2.1
	.flag EN, P2.1 ; BYTES:
	setb EN ; BYTES: D2 A1

; A byte without bit addresses is pointed at where it stands, not at what follows it.
	mov 30h.1, c ; ERROR: Invalid bit addressable RAM location ; AT: 6-9 the byte at 30h has no bit addresses ; HINT: bits are in 20h to 2Fh and in the SFRs at multiples of 8
	.flag F0X, 31h.2 ; ERROR: Invalid bit addressable RAM location ; AT: 13-16 the byte at 31h has no bit addresses ; HINT: bits are in 20h to 2Fh and in the SFRs at multiples of 8

; Fixes that insert, replace and delete.
	mov a, #+1 ; ERROR: syntax error ; AT: 10-11 there is no unary '+' ; HINT: leave the '+' out ; FIX: mov a, #1
	mov a, #10 shl 2 ; ERROR: syntax error ; AT: 13-16 'shl' is not an operator ; HINT: write '<<' ; FIX: mov a, #10 << 2
here db 1 ; ERROR: syntax error ; AT: 6-8 'db' is a directive here ; HINT: write 'here: .db 1' ; FIX: here: .db 1
there .db 1 ; ERROR: syntax error ; AT: 6-6 label 'there' needs a colon ; HINT: write 'there:' ; FIX: there: .db 1
	.dw 1 2 ; ERROR: syntax error ; AT: 8-9 expected ',' between the items ; HINT: write '.dw 1, 2' ; FIX: .dw 1, 2
	jnz ; ERROR: syntax error ; AT: 6-6 JNZ has no form 'jnz' ; HINT: JNZ takes one target address
