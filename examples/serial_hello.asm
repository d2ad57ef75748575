; serial_hello.asm -- send "Hello, world!" through the serial port at 9600 baud.
;
; Hardware: any 8051 or 8052 with an 11.0592 MHz crystal. TXD (P3.1) drives the receive
; line of a terminal through a level shifter (a MAX232, or the RX pin of a USB-serial
; adapter). Terminal settings: 9600 baud, 8 data bits, no parity, 1 stop bit.
;
; Timer 1 in mode 2 (8-bit auto-reload) is the baud-rate generator. With SMOD = 0 the
; rate is fosc / (12 * 32 * (256 - TH1)); the .equ lines below work out TH1 = 253 for
; 9600 baud, and give the value for another crystal or rate if you change them.
; The message is sent once; the program then stays at the label done.
;
; Assemble:  tarvik serial_hello.asm   (writes serial_hello.obj, Intel HEX, and serial_hello.lst)

        .equ    fosc, 11059200          ; crystal frequency in Hz
        .equ    baud, 9600              ; bits per second
        .equ    baud_reload, 256 - fosc / (12 * 32 * baud)

        .org    0                       ; the reset vector
        ljmp    start

        .org    0x30                    ; clear of the interrupt vectors
start:  mov     SP, #0x5F               ; stack above the register banks and the bit area
        mov     SCON, #0x50             ; serial mode 1: 8-bit UART, receiver enabled
        mov     TMOD, #0x20             ; timer 1 in mode 2
        mov     TH1, #baud_reload       ; reload value: sets the baud rate
        mov     TL1, #baud_reload       ; the first period is a full one too
        setb    TR1                     ; start the baud-rate generator
        mov     DPTR, #message
        acall   send_string
done:   sjmp    done                    ; all sent: stay here

; send_string: sends the zero-terminated string at DPTR in code memory.
; Changes A and DPTR.
send_string:
        clr     A
        movc    A, @A+DPTR              ; the next character from code memory
        jz      send_end                ; the terminating zero ends the string
        acall   send_char
        inc     DPTR
        sjmp    send_string
send_end:
        ret

; send_char: sends the character in A and waits until the UART has shifted it out.
send_char:
        mov     SBUF, A
wait_tx: jnb    TI, wait_tx             ; TI rises when the stop bit has gone
        clr     TI
        ret

message: .db    "Hello, world!\r\n", 0
