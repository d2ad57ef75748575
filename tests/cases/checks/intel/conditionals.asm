; The Intel-style conditionals: IF, ELSEIF, ELSE and ENDIF; IFN (a value of 0), IFDEF and
; IFNDEF (a name defined above), IFB and IFNB (blank text), IFIDN and IFDIF (two texts alike
; or not), each with its ELSEIF form; the controls $IF, $ELSEIF, $ELSE, $ENDIF with $SET and
; $RESET; and the preprocessor's #if, #ifdef, #ifndef, #elif, #else and #endif.
MODE    EQU 1                   ; BYTES:
        IF MODE EQ 0            ; BYTES:
        DB 10H                  ; BYTES:
        ELSEIF MODE EQ 1        ; BYTES:
        DB 11H                  ; BYTES: 11
        ELSEIF 1                ; BYTES:
        DB 12H                  ; BYTES:
        ELSE                    ; BYTES:
        DB 13H                  ; BYTES:
        ENDIF                   ; BYTES:
        IF 0                    ; BYTES:
        IF 1                    ; BYTES:
        DB 20H                  ; BYTES:
        ELSEIF 1                ; BYTES:
        DB 21H                  ; BYTES:
        ENDIF                   ; BYTES:
        ELSEIF MODE EQ 5        ; BYTES:
        DB 22H                  ; BYTES:
        ELSE                    ; BYTES:
        DB 23H                  ; BYTES: 23
        ENDIF                   ; BYTES:
        IF 1                    ; BYTES:
        DB 24H                  ; BYTES: 24
        ELSEIF UNDEFINED_HERE   ; BYTES:
        DB 25H                  ; BYTES:
        ENDIF                   ; BYTES:
        IFDEF MODE              ; BYTES:
        DB 30H                  ; BYTES: 30
        ENDIF                   ; BYTES:
        IFNDEF MODE             ; BYTES:
        DB 31H                  ; BYTES:
        ELSE                    ; BYTES:
        DB 32H                  ; BYTES: 32
        ENDIF                   ; BYTES:
        IFDEF LATER             ; BYTES:
        DB 33H                  ; BYTES:
        ENDIF                   ; BYTES:
        IFB < >                 ; BYTES:
        DB 40H                  ; BYTES: 40
        ENDIF                   ; BYTES:
        IFNB <x>                ; BYTES:
        DB 41H                  ; BYTES: 41
        ENDIF                   ; BYTES:
        IFN MODE - 1            ; BYTES:
        DB 42H                  ; BYTES: 42
        ELSEIFN MODE            ; BYTES:
        DB 43H                  ; BYTES:
        ENDIF                   ; BYTES:
        IF 0                    ; BYTES:
        ELSEIFNDEF MODE         ; BYTES:
        DB 44H                  ; BYTES:
        ELSEIFDEF MODE          ; BYTES:
        DB 45H                  ; BYTES: 45
        ELSEIFB <>              ; BYTES:
        DB 46H                  ; BYTES:
        ENDIF                   ; BYTES:
        IFIDN <R0>,<R0>         ; BYTES:
        DB 47H                  ; BYTES: 47
        ENDIF                   ; BYTES:
        IFDIF <R0>,<R1>         ; BYTES:
        DB 48H                  ; BYTES: 48
        ENDIF                   ; BYTES:
        IF 0                    ; BYTES:
        ELSEIFIDN <x>,<y>       ; BYTES:
        DB 49H                  ; BYTES:
        ELSEIFDIF <x>,<x>       ; BYTES:
        DB 4AH                  ; BYTES:
        ELSEIFNB <x>            ; BYTES:
        DB 4BH                  ; BYTES: 4B
        ENDIF                   ; BYTES:
$SET(TRACE, LEVEL = 2)
$RESET(QUIET)
$IF QUIET
        DB 50H                  ; BYTES:
$ELSEIF LEVEL = 2
        DB 51H                  ; BYTES: 51
$ELSE
        DB 52H                  ; BYTES:
$ENDIF
$IF (TRACE)
        DB 53H                  ; BYTES: 53
$ENDIF
#define WIDTH 8
#if WIDTH == 16
        DB 60H                  ; BYTES:
#elif defined(WIDTH) && WIDTH > 4 // the preprocessor's comment
        DB 61H                  ; BYTES: 61
#else
        DB 62H                  ; BYTES:
#endif
#ifdef WIDTH
        DB 63H                  ; BYTES: 63
#endif
#undef WIDTH
#ifndef WIDTH
        DB 64H                  ; BYTES: 64
#endif
#if !defined(WIDTH)
        DB 65H                  ; BYTES: 65
#endif
#define ON 1
        IF ON                   ; BYTES:
        DB 66H                  ; BYTES: 66
        ENDIF                   ; BYTES:
        ELSEIF 1                ; ERROR: ELSEIF without IF
        IFDEF 5                 ; ERROR: syntax error
        IFIDN <a>               ; ERROR: syntax error
#ifdef                          ; ERROR: #IFDEF needs a name
        IF 0                    ; BYTES:
        ELSE                    ; BYTES:
        ELSEIF 1                ; ERROR: ELSEIF after the ELSE of its IF
        ENDIF                   ; BYTES:
LATER:  NOP                     ; BYTES: 00
