Tovra [Title: "A TLS peer that cuts the connection or drips its handshake"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
call/wait/shell rejoin ["cd " to-local-file home " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256"
    " -nodes -keyout k.pem -out c.pem -subj /CN=localhost -days 1 >/dev/null 2>&1"]
call/wait/shell rejoin ["cd " to-local-file home " && (" python " " to-local-file join system/script/path %tls_cut_peer.py
    " tls.port c.pem k.pem >/dev/null 2>&1 </dev/null & echo $! > tls.pid)"]
loop 400 [if exists? home/tls.port [break] wait 0.05]
set [cut drip hold rec rec-reset hello hello-reset] parse read home/tls.port none
set-env "SSL_CERT_FILE" to-local-file home/c.pem

; The data before the cut arrives; the cut itself is named as one, not as
; a time-out.
p: open/binary/direct to-url rejoin ["ssl://localhost:" cut]
set-modes p [secure: true]
print to-string copy/part p 7                                   ;== partial
e: disarm try [copy p]
print [e/id e/arg1]                                             ;== ssl-error connection cut before the end of the TLS stream (no close_notify)
close p

; A record or a handshake cut short says what happened, not "timeout".
foreach pn reduce [rec rec-reset] [
    p: open/binary/direct to-url rejoin ["ssl://localhost:" pn]
    set-modes p [secure: true]
    e: disarm try [copy p]
    print [e/id e/arg1]
    close p
]
;== ssl-error connection cut before the end of the TLS stream (no close_notify)
;== ssl-error connection cut before the end of the TLS stream (no close_notify)
foreach pn reduce [hello hello-reset] [
    p: open/binary/direct to-url rejoin ["ssl://localhost:" pn]
    e: disarm try [set-modes p [secure: true]]
    print [e/id e/arg1]
    close p
]
;== ssl-error connection closed during the TLS handshake
;== ssl-error connection reset during the TLS handshake

; A no-wait port with nothing there yet answers the would-block count (a
; copy none), and reads what comes later.
p: open/binary/direct/no-wait to-url rejoin ["ssl://localhost:" hold]
set-modes p [secure: true]
buf: make binary! 16
print read-io p buf 16                                          ;== -4
print mold copy/part p 1                                        ;== none
loop 200 [if 0 < read-io p buf 16 [break] wait 0.05]
print to-string buf                                             ;== late
close p

; A handshake that never finishes ends within the port's time-out, however
; the peer keeps it alive byte by byte.
p: make port! to-url rejoin ["ssl://localhost:" drip]
p/timeout: 3
t: now/precise
e: disarm try [open/binary/direct p set-modes p [secure: true]]
print e/id                                                      ;== timeout
print (difference now/precise t) < 0:00:10                      ;== true
attempt [close p]

call/wait/shell rejoin ["kill $(cat " to-local-file home/tls.pid ")"]
