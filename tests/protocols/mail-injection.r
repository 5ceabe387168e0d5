Tovra [Title: "Script text cannot add commands, header fields or end marks on the wire"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
call/wait/shell rejoin [python " " to-local-file join system/script/path %inject_peer.py " "
    home "/inject.port " home "/inject.log >/dev/null 2>&1 </dev/null & echo $! > " home "/inject.pid"]
loop 400 [if exists? to-tovra-file join home "/inject.port" [break] wait 0.05]
set [smtp-n whois-n] parse read to-tovra-file join home "/inject.port" none
log-file: to-tovra-file join home "/inject.log"
; The lines the stand-ins received since the last call, as they came.
seen: func [/local t] [
    t: any [attempt [read log-file] ""]
    attempt [delete log-file]
    parse/all t "^/"
]
system/user/email: me@test.example
system/schemes/esmtp/host: "127.0.0.1"
system/schemes/esmtp/port-id: to-integer smtp-n
system/schemes/smtp/host: "127.0.0.1"
system/schemes/smtp/port-id: to-integer smtp-n

; DATA: every kind of line end becomes CR LF, leading dots are doubled, so
; a bare-CR end mark is just text.
p: open esmtp://
insert p ["me@test.example" [you@test.example] "line one^M.^MRSET^/.dot^/x^M^/y^/"]
close p
foreach line find seen "DATA\r\n" [print line]
;== DATA\r\n
;== line one\r\n
;== ..\r\n
;== RSET\r\n
;== ..dot\r\n
;== x\r\n
;== y\r\n
;== .\r\n
;== QUIT\r\n

p: open smtp://
insert p "DATA^/a^M.^Mb"
close p
print mold find/last seen "DATA\r\n"                           ;== ["DATA\r\n" "a\r\n" "..\r\n" "b\r\n" ".\r\n" "QUIT\r\n"]

; Addresses outside address syntax and header values with line breaks
; are refused before anything is sent.
run-table "refused" [
    [err-of [send/subject you@test.example "x" "Hi^/Bcc: victim@test.example"]]
        "Invalid header field Subject (a line break inside)"
    [err-of [p: open esmtp:// insert p ["me@test.example" ["you@test.example> NOTIFY=NEVER"] "x"]]]
        {ESMTP: Invalid address "you@test.example> NOTIFY=NEVER"}
    [err-of [insert p [me@test.example ["a^M^/RSET"] "x"]]] {ESMTP: Invalid address "a^^M^^/RSET"}
    [err-of [insert p ["me> RET=FULL" [you@test.example] "x"]]] {ESMTP: Invalid address "me> RET=FULL"}
    [err-of [read to-url rejoin ["whois://127.0.0.1:" whois-n "/a^M^/QUIT"]]]
        "Invalid command for whois (a line break or NUL inside)"
]
;== refused 5 cases
close p
print mold remove-each line seen [not find ["MAIL" "RCPT" "DATA"] copy/part line 4]   ;== []
print mold read rejoin [whois://127.0.0.1: whois-n "/plain"]    ;== "ok^/"
print mold seen                                                 ;== ["plain\r\n"]

call/wait/shell rejoin ["kill $(cat " home "/inject.pid)"]
