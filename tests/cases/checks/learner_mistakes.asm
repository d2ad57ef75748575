; The mistakes that learners make, each with its default message (which stays as it always
; was) and what the editor form and the records say of it: where it points, what was found,
; what would be accepted and, where the hint says what to write, the fix.

; a misspelt mnemonic
	mvo a, #1 ; ERROR: syntax error ; AT: 2-5 unknown instruction 'mvo' ; HINT: did you mean 'mov'? ; FIX: mov a, #1

; a missing comma
	mov a #1 ; ERROR: syntax error ; AT: 8-9 expected ',' after the first operand ; HINT: write 'mov a, #1' ; FIX: mov a, #1

; a form the 8051 lacks
	mov r0, r1 ; ERROR: syntax error ; AT: 10-12 MOV has no form 'mov r0, r1' ; HINT: registers move through A, as in 'mov a, r1' then 'mov r0, a'

; a bit number past 7
	setb p1.8 ; ERROR: syntax error ; AT: 10-11 bit number 8 is outside 0..7 ; HINT: a bit of a byte is selected with .0 to .7

; another assembler's location counter, which this one reads as '*'
	sjmp $ ; BYTES: 80 FE

; a directive without its period
	org 0 ; ERROR: syntax error ; AT: 2-5 'org' is a directive here ; HINT: write '.org', or assemble with -fsyntax=intel ; FIX: .org 0

; an operator of another assembler
	mov a, #high x ; ERROR: syntax error ; AT: 10-14 'high' is not an operator ; HINT: write (x >> 8) & 0FFh
x:

; a name used before its definition where pass 1 needs it
.org later ; ERROR: Expression is undefined in pass 1 ; AT: 6-11 'later' is not defined above this line, so the expression is undefined in pass 1 ; HINT: .org, .skip, .equ and .if take only names defined further up
later:

; an immediate that does not fit in a byte
	mov a, #300 ; ERROR: Expression greater than 8-bits ; AT: 10-13 value 300 is outside -127..255 ; HINT: an immediate operand is one byte

; a missing '#'
	mov dptr, 1234h ; ERROR: syntax error ; AT: 12-17 expected '#' before the value ; HINT: write 'mov dptr, #1234h' ; FIX: mov dptr, #1234h

; a branch out of reach
loop:	.skip 200
	djnz r2, loop ; ERROR: Relative offset exceeds -128 / +127 ; AT: 11-15 the target is -202 bytes away, beyond the reach of DJNZ (-128..+127) ; HINT: shorten the loop, or let 'djnz' reach an 'ljmp' to the target

; db without its period
	db 1, 2 ; ERROR: syntax error ; AT: 2-4 'db' is a directive here ; HINT: write '.db', or assemble with -fsyntax=intel ; FIX: .db 1, 2

; a label without its colon
start nop ; ERROR: syntax error ; AT: 6-6 label 'start' needs a colon ; HINT: write 'start:' ; FIX: start: nop

; an indirect register other than R0 and R1
	mov a, @r2 ; ERROR: Illegal indirect register: @r2 ; AT: 10-12 '@r2' is not an indirect register ; HINT: only @r0 and @r1 address memory indirectly

; the generic call of other assemblers: ACALL within the 2K page
	call sub ; BYTES: 11 CC
sub:	ret

; the generic jmp to a label: SJMP when it reaches
	jmp target ; BYTES: 80 00
target:

; PUSH A
	push a ; ERROR: syntax error ; AT: 7-8 PUSH has no form 'push a' ; HINT: PUSH takes a direct address, as in 'push acc'

; equ without its period, after the name
y equ 5 ; ERROR: syntax error ; AT: 3-6 'equ' is a directive here ; HINT: write '.equ y, 5', or assemble with -fsyntax=intel ; FIX: .equ y, 5

; a missing comma in .equ
.equ y 5 ; ERROR: syntax error ; AT: 8-9 expected ',' after the name ; HINT: write '.equ y, 5' ; FIX: .equ y, 5

; a register that does not exist
	mov a, r8 ; ERROR: Undefined symbol r8 ; AT: 9-11 undefined symbol 'r8' ; HINT: the registers are R0 to R7

; text in single quotes
	.db 'hello' ; ERROR: Missing quote in character constant ; AT: 6-9 a character constant holds one character between two quotes ; HINT: write text as a string, in double quotes

; SETB A
	setb a ; ERROR: Invalid addressing mode ; AT: 7-8 SETB has no form 'setb a' ; HINT: SETB takes C or a bit, and 'mov a, #0FFh' sets every bit of A

; a bit of a byte that has none
	setb 30h.1 ; ERROR: Invalid bit addressable RAM location ; AT: 7-10 the byte at 30h has no bit addresses ; HINT: bits are in 20h to 2Fh and in the SFRs at multiples of 8

; hexadecimal without its suffix
	mov a, #1F ; ERROR: Invalid decimal digit: F ; AT: 11-12 'F' is not a decimal digit ; HINT: write hexadecimal as 0x1F or 01Fh

; DEC DPTR
	dec dptr ; ERROR: syntax error ; AT: 6-10 DEC has no form 'dec dptr' ; HINT: the 8051 has INC DPTR but no DEC DPTR

; a label defined twice
lbl:	nop
lbl:	nop ; ERROR: Attempt to redefine symbol: lbl ; AT: 1-4 'lbl' is already defined ; HINT: a label or .equ name is defined once

; an undefined label
	ljmp nowhere ; ERROR: Undefined symbol nowhere ; AT: 7-14 undefined symbol 'nowhere' ; HINT: define it as a label, or with .equ or .flag

; a reserved word as a label
a:	nop ; ERROR: syntax error ; AT: 1-2 'a' is a reserved word and cannot name a label ; HINT: choose another name

; brackets for indirect addressing
	mov a, [r0] ; ERROR: syntax error ; AT: 9-10 '[' is not part of this language ; HINT: indirect addressing is written '@r0' or '@r1'

; an operator word
	.db 10 mod 3 ; ERROR: syntax error ; AT: 9-12 'mod' is not an operator ; HINT: write '%' ; FIX: .db 10 % 3

; MUL with two operands
	mul a, b ; ERROR: syntax error ; AT: 6-7 MUL has no form 'mul a, b' ; HINT: write 'mul ab'

; a directive of another assembler
	.ds 10 ; ERROR: syntax error ; AT: 3-5 '.ds' is not a directive ; HINT: reserve bytes with '.skip'

; two statements on one line
	nop nop ; ERROR: syntax error ; AT: 6-9 one statement per line: 'nop' begins another ; HINT: put it on a line of its own

; a misspelt label
	sjmp lopp ; ERROR: Undefined symbol lopp ; AT: 7-11 undefined symbol 'lopp' ; HINT: did you mean 'loop'?

; a misspelt register name
	mov scn, #50h ; ERROR: Undefined symbol scn ; AT: 6-9 undefined symbol 'scn' ; HINT: did you mean 'SCON'?

; hexadecimal without its leading digit
	mov a, #FFh ; ERROR: Undefined symbol FFh ; AT: 10-13 'FFh' is a name, not a number ; HINT: write '0FFh': a hexadecimal number begins with a digit ; FIX: mov a, #0FFh

; a number with a letter of no base
	.db 12G ; ERROR: syntax error ; AT: 6-9 '12G' is not a number ; HINT: a number is digits and at most one suffix: h for hexadecimal (0FFh), b for binary, o for octal, d for decimal

; the same after a leading zero
	mov a, #0FFG ; ERROR: Invalid octal digit: F ; AT: 10-14 '0FFG' is not a number ; HINT: a number is digits and at most one suffix: h for hexadecimal (0FFh), b for binary, o for octal, d for decimal

; MOVC through @DPTR
	movc a, @dptr ; ERROR: syntax error ; AT: 10-15 MOVC has no form 'movc a, @dptr' ; HINT: MOVC reads code memory at @A+DPTR: write 'movc a, @a+dptr' ; FIX: movc a, @a+dptr

; a control of an Intel-style source
$MOD51 ; ERROR: syntax error ; AT: 1-7 '$MOD51' is a control of Intel-style assemblers ; HINT: assemble such a source with -fsyntax=intel
