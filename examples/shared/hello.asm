; hello.asm -- sends "Hello, world!" through the serial port, then lights the LED, on the
; 11.0592 MHz board of board.inc: 9600 baud, 8 data bits, no parity, 1 stop bit.
;
; Assemble:  tarvik -s hello.asm

        .equ    crystal_12mhz, 0
        .include "board.inc"

        .org    0                       ; reset vector
        ljmp    start

        .org    30h
start:  mov     sp,#5Fh                 ; stack above the register banks and bit RAM
        .if     smod
        orl     pcon,#80h               ; SMOD: double the baud rate
        .endif
        mov     scon,#50h               ; serial mode 1: 8-bit UART
        mov     tmod,#20h               ; timer 1 in mode 2 (auto-reload)
        mov     th1,#baud_reload
        mov     tl1,#baud_reload
        setb    tr1
        mov     dptr,#message
send:   clr     a
        movc    a,@a+dptr               ; the next character
        jz      sent                    ; the terminating zero
        mov     sbuf,a
wait:   jnb     ti,wait                 ; TI rises when the stop bit has gone
        clr     ti
        inc     dptr
        sjmp    send
sent:   clr     led                     ; all sent: the LED lights
done:   sjmp    done

message: .db    "Hello, world!\r\n", 0
