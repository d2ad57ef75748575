; The preprocessor's names: #define NAME text, #define NAME(a, b) text with its parameters
; replaced by the arguments of each use, and #undef.
#define BASE 30H
#define AT_BASE(n) (BASE + (n))
#define LOAD(reg, value) MOV reg,#value
        MOV A,AT_BASE(2)        ; BYTES: E5 32
        MOV A,AT_BASE( AT_BASE(1) - BASE )      ; BYTES: E5 31
        LOAD(R7, 0FFH)          ; BYTES: 7F FF
        LOAD(A, 'x')            ; BYTES: 74 78
        DB "AT_BASE(1)"         ; BYTES: 41 54 5F 42 41 53 45 28 31 29
#undef BASE
BASE    EQU 40H                 ; BYTES:
        MOV A,BASE              ; BYTES: E5 40
#define PAIR(a, b) a, b
        DB PAIR(1, 2), 3        ; BYTES: 01 02 03
        DB AT_BASE(1, 2)        ; ERROR: syntax error
#define BROKEN(a                ; ERROR: #define BROKEN( needs its )
#define BAD(1) 1                ; ERROR: #define BAD: a parameter is not a name
#define TWICE_OVER TWICE_OVER TWICE_OVER
        DB TWICE_OVER           ; ERROR: #define names make a line longer than 65536 characters
; A line that the names make is read as it stands, not searched for them once more: names
; that lead back to themselves stop after 32 rounds of replacing.
#define GROWS(a) (GROWS(a)+1)
        DB GROWS(1)             ; ERROR: syntax error
#define PING PONG+1
#define PONG PING
        DB PING                 ; ERROR: Undefined symbol PING
