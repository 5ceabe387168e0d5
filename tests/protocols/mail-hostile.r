Tovra [Title: "pop, imap, nntp and smtp servers that flood headers with field names, lie about sizes and counts, never end or stall"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
call/wait/shell rejoin [python " " to-local-file join system/script/path %hostile_mail_peer.py " "
    home "/mail.port >/dev/null 2>&1 </dev/null & echo $! > " home "/mail.pid"]
loop 400 [if exists? to-tovra-file join home "/mail.port" [break] wait 0.05]
set [pop-port imap-port nntp-port smtp-port] parse read to-tovra-file join home "/mail.port" none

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
    print [p/scheme length? p err-of [import-email pick p 1] (difference now/precise t) < (0:00:10 * slowdown)]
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

; Lies about the first message, chosen by the login or the group.  An
; answer that never ends stops at the size bound of a message (lowered
; here, to be reached soon even in a slow build), one that stalls at the
; port's time-out, a literal cut short or larger than any message is an
; error at once; then the connection closes, however the server goes on.
net-utils/message-max: 65536
at-port: func [scheme n user path] [
    make port! compose [scheme: (to-lit-word scheme) host: "127.0.0.1" port-id: (to-integer n)
        user: (user) pass: "p" path: (path) timeout: 3]
]
; What the block raises (type/id and message), whether it (with the close
; of p) ended within 20 s, and whether it kept memory under 16 MB.
ends: func [code /local t m r] [
    recycle
    t: now/precise m: stats
    r: either error? set/any 'r try code [r: disarm r reduce [to path! reduce [r/type r/id] r/arg1]] [reduce ['ok :r]]
    attempt [close p]
    recycle
    append r reduce [(difference now/precise t) < (0:00:20 * slowdown) (stats - m) < 16777216]
]
run-table "lies" reduce [
    [ends [p: open at-port 'pop pop-port "endless" none pick p 1]] [user/message "Server error: pop reply too long" true true]
    [ends [p: open at-port 'pop pop-port "slow" none pick p 1]] [access/timeout none true true]
    [ends [p: open at-port 'imap imap-port "endless" none pick p 1]] [user/message "Server error: imap reply too long" true true]
    [ends [p: open at-port 'imap imap-port "slow" none pick p 1]] [access/timeout none true true]
    [ends [p: open at-port 'imap imap-port "short" none pick p 1]] [user/message "Server error: imap connection failed" true true]
    [ends [p: open at-port 'imap imap-port "huge" none pick p 1]] [user/message "Server error: imap reply too long" true true]
    ; A count no mailbox has is taken as said, but no room is set aside
    ; for it: the copy ends at the first message the server has not.
    [ends [p: open at-port 'imap imap-port "many" none length? p]] [ok 2000000000 true true]
    [ends [p: open at-port 'imap imap-port "many" none copy p]] [user/message "Server error: imap no message 3" true true]
    [ends [p: open at-port 'nntp nntp-port none "endless" pick p 1]] [user/message "Server error: nntp reply too long" true true]
    [ends [p: open at-port 'nntp nntp-port none "slow" pick p 1]] [access/timeout none true true]
    [ends [p: open at-port 'nntp nntp-port none "many"]] [user/message "Server error: nntp reply too long" true true]
    ; Walked with STAT and NEXT: a GROUP reply that names no last article.
    [ends [p: open at-port 'nntp nntp-port none "walk"]]
        [user/message "Server error: nntp GROUP reply without article numbers: 211 5 1 many walk" true true]
    ; ... or one far away: the walk's replies count against the size bound.
    [net-utils/message-max: 4096 also ends [p: open at-port 'nntp nntp-port none "far"] net-utils/message-max: 65536]
        [user/message "Server error: nntp reply too long" true true]
    ; An EHLO answer that never ends is an error, not a reason to try HELO.
    ; (With a smaller bound and a longer time-out, so that the size bound
    ; comes first even in a slow build.)
    [net-utils/reply-max: 4096 q: at-port 'esmtp smtp-port none none q/timeout: 3 * slowdown also ends [p: open q]
        net-utils/reply-max: 1048576]
        [user/message "Server error: esmtp reply too long" true true]
]
;== lies 14 cases

call/wait/shell rejoin ["kill $(cat " home "/mail.pid)"]
