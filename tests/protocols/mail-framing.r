Tovra [Title: "pop, imap and nntp frame lines at CR LF only, literals by their size"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
call/wait/shell rejoin [python " " to-local-file join system/script/path %framing_peer.py " "
    home "/framing.port >/dev/null 2>&1 </dev/null & echo $! > " home "/framing.pid"]
loop 400 [if exists? to-tovra-file join home "/framing.port" [break] wait 0.05]
set [pop-n imap-n nntp-n] parse read to-tovra-file join home "/framing.port" none
at-port: func [scheme n path] [
    open make port! compose [scheme: (to-lit-word scheme) host: "127.0.0.1" port-id: (to-integer n)
        user: "u" pass: "p" path: (path) timeout: 5]
]

; A lone CR or LF is data: it neither ends a line nor makes a dot an end
; mark; only a dot that starts a CR LF line is unstuffed.
tricky: "Subject: one^/^/first^M.^MRSET^/.stuffed^/end^/.^/bare^/.^/lf^/last^/"
p: at-port 'pop pop-n none
run-table "pop" reduce [
    [length? p] 2
    [pick p 1] tricky
    [pick p 2] "Subject: two^/^/second^/"
]
close p
;== pop 3 cases

; A literal is exactly its size in bytes, bare LFs and reply-shaped text
; inside it included; the answer then goes on after it.
p: at-port 'imap imap-n none
run-table "imap" [
    [pick p 1] "Subject: lit^/^/x^/y^/z^/)^/T3 NO forged^/* 1 EXISTS^Mend"
    [pick p 2] "Subject: two^/^/second^/"
    [length? p] 2
]
close p
;== imap 3 cases

p: at-port 'nntp nntp-n "g"
run-table "nntp" reduce [
    [length? p] 2
    [pick p 1] tricky
    [pick p 2] "Subject: two^/^/second^/"
]
close p
;== nntp 3 cases
; Walked with STAT and NEXT, a group ends at the last article GROUP named.
p: at-port 'nntp nntp-n "walk"
print length? p                                                 ;== 3
close p

call/wait/shell rejoin ["kill $(cat " home "/framing.pid)"]
