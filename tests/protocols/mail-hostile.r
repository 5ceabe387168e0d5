Tovra [Title: "Mail headers from pop, imap and nntp servers that flood them with field names"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
call/wait/shell rejoin [python " " to-local-file join system/script/path %hostile_mail_peer.py " "
    home "/mail.port >/dev/null 2>&1 </dev/null & echo $! > " home "/mail.pid"]
loop 400 [if exists? to-tovra-file join home "/mail.port" [break] wait 0.05]
set [pop-port imap-port nntp-port] parse read to-tovra-file join home "/mail.port" none

; The first message of each has 5,000 distinct field names: importing it
; fails, catchably, with at most 1,000 of them made words; the second
; imports as usual, in the same session.
w: length? first system/words
foreach url reduce [
    rejoin [pop://u:p@127.0.0.1: pop-port]
    rejoin [imap://u:p@127.0.0.1: imap-port "/"]
    rejoin [nntp://127.0.0.1: nntp-port "/flood.test"]
] [
    p: open url
    t: now/precise
    print [p/scheme length? p err-of [import-email pick p 1] (difference now/precise t) < 0:00:10]
    print [get in import-email pick p 2 'subject]
    close p
]
;== pop 2 Header has too many fields (more than 1000) true
;== plain
;== imap 2 Header has too many fields (more than 1000) true
;== plain
;== nntp 2 Header has too many fields (more than 1000) true
;== plain
print (length? first system/words) - w <= 3000                  ;== true
; parse-header itself holds the same bound.
print err-of [parse-header none "A: 1^/B: 2^/^/body"]           ;== ok
h: make string! 20000
repeat i 1001 [append h rejoin ["Same: " i newline]]
print err-of [parse-header none h]                              ;== Header has too many fields (more than 1000)
; A lone CR stays inside its value.
print mold get in parse-header none "A: x^Myz^M^/B: 2^M^/" 'A  ;== "x^Myz"

call/wait/shell rejoin ["kill $(cat " home "/mail.pid)"]
