Tovra [Title: "Serial ports over pty pairs"]

; The far ends are pty masters served by serial_peer.py: it echoes what it
; gets in upper case and answers a few commands (see the peer).
home: to-tovra-file get-env "HOME"
names-file: join home %/ptys.txt
; An argument vector, no shell: the peer's parent is this interpreter, and
; the peer ends when it goes.
call reduce [
    "/usr/bin/python3" to-local-file join system/script/path %serial_peer.py
    to-local-file names-file "6"
]
loop 200 [if exists? names-file [break] wait 0.05]
ttys: parse read names-file "^/"
system/ports/serial: reduce [to-file ttys/1 to-file ttys/2 to-file ttys/3 to-file ttys/4 to-file ttys/5 ttys/6]

; Reads a no-wait port until the text is complete (a pty may deliver it in
; pieces), giving up after 5 s without news.
read-all: func [port n /bin /local out] [
    out: either bin [copy #{}] [copy ""]
    while [n > length? out] [
        if not wait [port 5] [break]
        append out any [copy port ""]
    ]
    out
]

; ---- specifications -------------------------------------------------------------
foreach url [
    serial://port1/9600/8/none/1
    serial://port2/even
    serial://port2/19200/7/even/2
    serial://port1/ODD/115200
    serial://
    serial:port3/2/7
] [
    p: make port! url
    print [p/device p/speed p/data-bits p/parity p/stop-bits]
]
;== port1 9600 8 none 1
;== port2 9600 8 even 1
;== port2 19200 7 even 2
;== port1 115200 8 odd 1
;== port1 9600 8 none 1
;== port3 9600 7 none 2
run-table "bad specs" [
    [make port! serial://port1/12] [error access/invalid-spec]
    [make port! serial://PORT1] [error access/invalid-spec]
    [make port! serial://port1/3] [error access/invalid-spec]
    [make port! serial://port1/20] [error access/invalid-spec]
    [make port! serial://port1/9600/mark] [error access/invalid-spec]
    [make port! serial://port1/0] [error access/invalid-spec]
    [make port! [scheme: 'serial device: 'com1]] [error access/invalid-spec]
    [make port! [scheme: 'serial data-bits: 9]] [error access/invalid-spec]
    [make port! [scheme: 'serial stop-bits: 3]] [error access/invalid-spec]
    [make port! [scheme: 'serial parity: 'mark]] [error access/invalid-spec]
    [make port! [scheme: 'serial speed: "fast"]] [error access/invalid-spec]
    [open serial://port9] [error access/invalid-spec]
    [open serial://port0] [error access/invalid-spec]
    [open serial://portx] [error access/invalid-spec]
]
;== bad specs 14 cases
; the block holds six names: a seventh is no device
print error-of [open serial://port7]                    ;== access/invalid-spec

; ---- writing and reading ------------------------------------------------------------
p: open/no-wait serial://port1/19200/7/even/2
print p/port-id                                         ;== 0
insert p "hello"
print read-all p 5                                      ;== HELLO
; the settings reached the tty (a pty keeps neither data bits nor parity)
insert p "STTY"
print read-all p 10                                     ;== 19200 2 on
p/speed: 115200 p/data-bits: 8 p/parity: 'odd p/stop-bits: 1 p/rts-cts: false
update p
insert p "STTY"
print read-all p 12                                     ;== 115200 1 off
p/speed: 12345
print error-of [update p]                               ;== access/cannot-open
p/speed: 9600 p/parity: 'mark
print error-of [update p]                               ;== access/invalid-spec
p/parity: 'none
; a read asked for nothing takes nothing, and what is queued stays
insert p "abc"
wait [p 5]
print mold copy/part p 0                                ;== none
print read-all p 3                                      ;== ABC
; a port that waits: copy/part returns once that much has come
b: open serial://port2
insert b "abc"
print copy/part b 3                                     ;== ABC
close b
; binary data passes unchanged
b: open/binary/no-wait serial://port2
insert b #{00FF0A0D}
print mold read-all/bin b 4                                 ;== #{00FF0A0D}
close b
; a wait returns when data arrives
insert p "LATER"
t: now/time/precise
print same? p wait [p 5]                                ;== true
print read-all p 9                                      ;== late data
; exclusive: the open device cannot be opened again
print error-of [open serial://port1]                    ;== access/cannot-open
close p
close open serial://port1
; closed, the port is no longer usable
print error-of [insert p "x"]                           ;== access/not-open

; ---- no-wait and timeouts ------------------------------------------------------------
p: open/no-wait serial://port2
print mold copy p                                       ;== none
p/timeout: 1
close p
p: open serial://port2
p/timeout: 1
t: now/time/precise
print error-of [copy/part p 1]                          ;== access/serial-timeout
print (now/time/precise - t) > 0:00:00.8                ;== true
close p

; ---- four slots -------------------------------------------------------------------------
ports: copy []
foreach n [1 2 3 4] [append ports open/no-wait join serial://port n]
print error-of [open serial://port5]                    ;== access/cannot-open
close first ports
remove ports
append ports open/no-wait serial://port5
foreach p ports [insert p "x"]
foreach p ports [prin read-all p 1]
print ""                                                ;== XXXX
foreach p ports [close p]
; a missing device or one that is no tty
system/ports/serial: [%/nonexistent/tty %/dev/null]
print error-of [open serial://port1]                    ;== access/cannot-open
print error-of [open serial://port2]                    ;== access/cannot-open
