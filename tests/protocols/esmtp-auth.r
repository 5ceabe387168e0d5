Tovra [Title: "esmtp authentication against aiosmtpd: CRAM-MD5, LOGIN, PLAIN or none"]
python: "/usr/bin/python3"
if any [not exists? to-tovra-file python 0 <> call/wait rejoin [python " -c 'import aiosmtpd'"]] [quit/return 77]
home: get-env "HOME"
start: func [mode /local port-file log] [
    port-file: rejoin [home "/" mode ".port"]
    log: to-tovra-file rejoin [home "/" mode ".log"]
    call/wait/shell rejoin [python " " to-local-file join system/script/path %smtp_auth_peer.py " "
        port-file " " to-local-file log " " mode " >/dev/null 2>&1 </dev/null & echo $! >> " home "/pids"]
    loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
    reduce [to-integer read to-tovra-file port-file log]
]
system/user/email: tovra@test.example
system/schemes/esmtp/host: "127.0.0.1"
system/schemes/esmtp/user: "tovra"
system/schemes/esmtp/pass: "secret"

; The first of CRAM-MD5, LOGIN and PLAIN that the server offers is used;
; a server without AUTH gets the mail without it.
foreach mode ["cram" "login" "plain" "none"] [
    set [n log] start mode
    system/schemes/esmtp/port-id: n
    send to-email join mode "@test.example" join "Mail for " mode
    prin read log
]
;== auth CRAM-MD5 tovra
;== mail tovra@test.example cram@test.example
;== auth LOGIN tovra
;== mail tovra@test.example login@test.example
;== auth PLAIN tovra
;== mail tovra@test.example plain@test.example
;== mail tovra@test.example none@test.example

; A wrong password is refused with the server's answer; nothing is sent.
set [n log] start "login"
system/schemes/esmtp/port-id: n
system/schemes/esmtp/pass: "wrong"
print found? find/match err-of [send a@test.example "x"] "Server error: esmtp 535"  ;== true
; The log (shared with the first LOGIN server) holds that server's lines only.
print length? parse/all read log "^/"                           ;== 2

call/wait/shell rejoin ["kill $(cat " home "/pids)"]
