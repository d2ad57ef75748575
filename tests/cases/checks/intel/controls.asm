; Controls and preprocessor lines.
$MOD52                          ; BYTES:
$TITLE(demo) PAGEWIDTH(132) DEBUG ; BYTES:
#define SEVEN 7
#define LIGHT P1.2
        MOV A,#SEVEN            ; BYTES: 74 07
        SETB LIGHT              ; BYTES: D2 92
        MOV A,#SEVEN+1          ; BYTES: 74 08
        MOV TH2,#1              ; BYTES: 75 CD 01
$XYZZY                          ; ERROR: warning: Unknown control $XYZZY ignored
#pragma once                    ; ERROR: warning: Unknown preprocessor line #pragma ignored
$INCLUDE                        ; ERROR: $INCLUDE needs a file name in parentheses
