; The Intel-style conditionals: IF, ELSEIF, ELSE and ENDIF; IFDEF and IFNDEF (a name defined
; above), IFB and IFNB (blank text); the controls $IF, $ELSEIF, $ELSE, $ENDIF with $SET and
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
#ifdef                          ; ERROR: #IFDEF needs a name
        IF 0                    ; BYTES:
        ELSE                    ; BYTES:
        ELSEIF 1                ; ERROR: ELSEIF after the ELSE of its IF
        ENDIF                   ; BYTES:
LATER:  NOP                     ; BYTES: 00
