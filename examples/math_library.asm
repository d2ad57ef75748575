; math_library.asm -- two library routines, a 16 x 16-bit multiply and a binary-to-BCD
; conversion, called from a main program with LCALL and ACALL.
;
; Hardware: any 8051 or 8052; no pins are used. The results are left in internal RAM:
;   product (30h-33h)  the 32-bit product, most significant byte first
;   decimal (34h-36h)  five packed BCD digits: 34h holds the ten-thousands digit,
;                      35h the thousands and hundreds, 36h the tens and units
; The operands are a table in code memory (operands), so that they are easy to change.
;
; Calling conventions: arguments and results travel in the registers of bank 0, as the
; comment above each routine says; the routines change only the registers they name.
; ACALL reaches a routine in the same 2K block of code memory with a two-byte call; LCALL
; reaches any address with three bytes.
;
; Assemble:  tarvik math_library.asm   (writes math_library.obj, Intel HEX, and math_library.lst)

        .equ    product, 0x30           ; 4 bytes of internal RAM
        .equ    decimal, 0x34           ; 3 bytes of internal RAM

        .org    0                       ; the reset vector
        ljmp    start

        .org    0x30
start:  mov     SP, #0x5F
        mov     DPTR, #operands
        clr     A
        movc    A, @A+DPTR              ; the multiplicand, high byte first
        mov     R2, A
        mov     A, #1
        movc    A, @A+DPTR
        mov     R3, A
        mov     A, #2                   ; the multiplier
        movc    A, @A+DPTR
        mov     R4, A
        mov     A, #3
        movc    A, @A+DPTR
        mov     R5, A
        lcall   mul16
        mov     product, R4
        mov     product + 1, R5
        mov     product + 2, R6
        mov     product + 3, R7
        mov     A, #4                   ; the number to convert to decimal
        movc    A, @A+DPTR
        mov     R6, A
        mov     A, #5
        movc    A, @A+DPTR
        mov     R7, A
        acall   bin2bcd
        mov     decimal, R3
        mov     decimal + 1, R4
        mov     decimal + 2, R5
done:   sjmp    done                    ; finished: the results are in RAM

operands:
        .dw     1234, 5678              ; multiplicand, multiplier
        .dw     54321                   ; the number to convert

; mul16: unsigned 16 x 16-bit multiply.
;   in:  R2:R3 the multiplicand, R4:R5 the multiplier (high byte first)
;   out: R4:R5:R6:R7 the 32-bit product (R4 the most significant byte)
;   changes A, B, R0, R1 and the flags
; With a = aH*256 + aL and b = bH*256 + bL, the product is
;   aL*bL + (aH*bL + aL*bH) * 256 + aH*bH * 65536,
; four MUL AB partial products added at their byte positions.
mul16:
        mov     A, R3
        mov     B, R5
        mul     AB                      ; aL*bL
        mov     R7, A                   ; byte 0 is final
        mov     R6, B
        mov     A, R2
        mov     B, R5
        mul     AB                      ; aH*bL
        add     A, R6
        mov     R6, A
        clr     A
        addc    A, B                    ; cannot carry: the high byte of a product is at most FEh
        mov     R1, A
        mov     A, R3
        mov     B, R4
        mul     AB                      ; aL*bH
        add     A, R6
        mov     R6, A                   ; byte 1 is final
        mov     A, B
        addc    A, R1
        mov     R1, A
        clr     A
        rlc     A                       ; the carry into byte 3
        mov     R0, A
        mov     A, R2
        mov     B, R4
        mul     AB                      ; aH*bH (MUL clears the carry)
        add     A, R1
        mov     R5, A                   ; byte 2 is final
        mov     A, B
        addc    A, R0
        mov     R4, A                   ; byte 3 is final
        ret

; bin2bcd: 16-bit binary to five packed BCD digits.
;   in:  R6:R7 the number, 0 to 65535 (high byte first)
;   out: R3 the ten-thousands digit, R4 thousands and hundreds, R5 tens and units
;   changes A, R2, R6, R7 (left 0) and the flags
; The number is shifted out at the top, one bit at a time, into a decimal accumulator
; that is doubled at each step: ADDC of a byte to itself doubles it and adds the bit,
; and DA A keeps each byte two valid decimal digits.
bin2bcd:
        clr     A
        mov     R3, A
        mov     R4, A
        mov     R5, A
        mov     R2, #16                 ; sixteen bits to shift
bcd_bit:
        mov     A, R7
        add     A, R7                   ; shift the number left: its top bit goes to the carry
        mov     R7, A
        mov     A, R6
        rlc     A
        mov     R6, A
        mov     A, R5
        addc    A, R5                   ; decimal = decimal * 2 + the bit
        da      A
        mov     R5, A
        mov     A, R4
        addc    A, R4
        da      A
        mov     R4, A
        mov     A, R3
        addc    A, R3
        da      A
        mov     R3, A
        djnz    R2, bcd_bit
        ret
