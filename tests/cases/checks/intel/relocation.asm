; Relocatable segments go where their relocation types let them: PAGE from the start of a
; page of 256 bytes, INPAGE within one page, INBLOCK within one block of 2 KB, and
; BITADDRESSABLE in the internal RAM from 20h to 2Fh. Each takes the lowest such address
; that the absolute code (0 to 0Ch) and the segments placed before it leave free.
LATE    SEGMENT CODE PAGE       ; BYTES:
NEAR    SEGMENT CODE INPAGE     ; BYTES:
FAR     SEGMENT CODE INBLOCK    ; BYTES:
FLAGS   SEGMENT DATA BITADDRESSABLE ; BYTES:
COUNTS  SEGMENT DATA UNIT       ; BYTES:
WIDE    SEGMENT XDATA INSEG     ; BYTES:
        CSEG AT 0               ; BYTES:
        MOV DPTR,#TABLE         ; BYTES: 90 01 00
        MOV DPTR,#HERE          ; BYTES: 90 01 F9
        MOV DPTR,#THERE         ; BYTES: 90 0F 00
        MOV A,FLAG0             ; BYTES: E5 20
        MOV A,COUNT             ; BYTES: E5 08
        RSEG LATE               ; BYTES:
TABLE:  DB 1                    ; BYTES: 01
        RSEG NEAR               ; BYTES:
        DS 0F8H                 ; BYTES:
HERE:   RET                     ; BYTES: 22
        RSEG FAR                ; BYTES:
        DS 700H                 ; BYTES:
THERE:  RET                     ; BYTES: 22
        RSEG FLAGS              ; BYTES:
FLAG0:  DS 1                    ; BYTES:
        RSEG COUNTS             ; BYTES:
COUNT:  DS 1                    ; BYTES:
ODD     SEGMENT CODE SOMEWHERE  ; ERROR: Unknown relocation type SOMEWHERE
ODD     SEGMENT XDATA INBLOCK   ; ERROR: The relocation type does not suit a segment of this type
ODD     SEGMENT IDATA BITADDRESSABLE ; ERROR: The relocation type does not suit a segment of this type
