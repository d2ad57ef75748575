; A form that a mnemonic lacks is answered with what its forms take, read from the instruction
; set: each hint below names every form of its mnemonic, and no form it lacks.

; MOVX moves between A and external memory at @DPTR, @R0 or @R1, either way
	movx a, r0 ; ERROR: syntax error ; AT: 10-12 MOVX has no form 'movx a, r0' ; HINT: MOVX moves between A and @DPTR, @R0 or @R1
	movx r1, a ; ERROR: syntax error ; AT: 7-9 MOVX has no form 'movx r1, a' ; HINT: MOVX moves between A and @DPTR, @R0 or @R1

; CJNE: A with an immediate or a direct address; Rn and @Ri with an immediate only
	cjne @r0, #1 ; ERROR: syntax error ; AT: 15-15 CJNE has no form 'cjne @r0, #1' ; HINT: CJNE compares A with #data or a direct address, or Rn or @Ri with #data, then names a target

; DJNZ counts down a register or a direct address
	djnz @r0, target ; ERROR: syntax error ; AT: 7-8 DJNZ has no form 'djnz @r0, target' ; HINT: DJNZ counts down Rn or a direct address, then names a target

; JMP's one form of its own is the jump through @A+DPTR
	jmp @r0 ; ERROR: syntax error ; AT: 7-9 JMP has no form 'jmp @r0' ; HINT: JMP takes only @A+DPTR; jump to a label with 'sjmp', 'ajmp' or 'ljmp'

; PUSH and POP take a direct address only: a register by its address, as ACC
	pop #1 ; ERROR: syntax error ; AT: 6-7 POP has no form 'pop #1' ; HINT: POP takes a direct address, as in 'pop acc'

; MOVC reads code memory at @A+DPTR or @A+PC
	movc a, @r0 ; ERROR: syntax error ; AT: 11-13 MOVC has no form 'movc a, @r0' ; HINT: MOVC reads code memory, as in 'movc a, @a+dptr' or 'movc a, @a+pc'

; XCHD exchanges the low nibble of A with that of @R0 or @R1
	xchd a, r0 ; ERROR: Invalid addressing mode ; AT: 10-12 XCHD has no form 'xchd a, r0' ; HINT: XCHD takes only A,@R0 or A,@R1

target:
	nop ; BYTES: 00
