Tovra [Title: "Replies shaped to trip the parsers: folded and oversized heads, field names that are words, addresses, status lines, Locations, IMAP floods, POP and NNTP answers that drip, FTP listing names"]
;; timeout: 180
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
port-file: join home "/shaped.port"
call/wait/shell rejoin [python " " to-local-file join system/script/path %shaped_peer.py " "
    port-file " >/dev/null 2>&1 </dev/null & echo $! > " home "/shaped.pid"]
loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
set [http-port pop-port imap-port cram-port ftp-port nntp-port] parse read to-tovra-file port-file none
http-base: join http://127.0.0.1: http-port
pop-url: func [user] [rejoin [pop:// user ":p@127.0.0.1:" pop-port]]
first-mail: func [user /local p m] [
    p: open pop-url user
    m: pick p 1
    close p
    m
]

; What the block raises (type/id and message), whether it ended within
; 20 s, and whether it kept memory under 16 MB.
ends: func [code /local t m r] [
    recycle
    t: now/precise m: stats
    r: either error? set/any 'r try code [r: disarm r reduce [to path! reduce [r/type r/id] r/arg1]] [reduce ['ok :r]]
    recycle
    append r reduce [(difference now/precise t) < (0:00:20 * slowdown) (stats - m) < 16777216]
]

; ---- Folded and oversized heads ----------------------------------------------------
; A field folded over many lines is one value, its pieces joined by spaces;
; the time it takes grows with the lines (bench/protocols.py measures it).
p: open join http-base "/folded/20000"
v: get in p/locals/headers 'X-Folded
print [length? v copy/part v 7 copy p]                          ;== 40001 a x x x ok
close p
v: get in import-email first-mail "folded-20000" 'subject
print [length? v copy/part v 7]                                 ;== 40001 a x x x
; A mail head, like an HTTP head, is held to 1 MiB.
print err-of [import-email first-mail "bighead"]                ;== Mail head longer than 1048576 bytes
print get in import-email first-mail "plain" 'subject           ;== plain

; ---- Field names that are words ----------------------------------------------------
; A field named self never replaces the object; the other words of the
; language are ordinary fields, and the words themselves keep their values.
p: open join http-base "/words"
h: p/locals/headers
print [object? h same? h get in h 'self get in h 'None get in h 'True get in h 'System get in h 'Quit copy p]
;== true true 2 3 4 5 ok
close p
m: import-email first-mail "self"
print [object? m same? m get in m 'self m/subject get in m 'None get in m 'System get in m 'Quit]
;== true true words n s q
print [none? none true = true object? system]                   ;== true true true
run-table "field names" [
    [h: parse-header none "Self: x^/Subject: hi^/^/" reduce [object? h same? h get in h 'self h/subject]] [true true "hi"]
    [h: parse-header none "SELF: x^/self: y^/^/" same? h get in h 'self] true
    [h: parse-header none "Self: x^/ folded^/^/b" reduce [same? h get in h 'self h/content]] [true "b"]
    [get in parse-header none "none: v^/^/" 'none] "v"
    [get in parse-header none "true: v^/^/" 'true] "v"
    [get in parse-header none "quit: v^/^/" 'quit] "v"
    [get in parse-header none "system: v^/^/" 'system] "v"
    [get in parse-header none "local: v^/^/" 'local] "v"
    ; A name with "/" is no field name: the line is skipped.
    [words-of parse-header none "/local: v^/A: 1^/^/"] [A content]
]
;== field names 9 cases

; ---- Addresses -----------------------------------------------------------------------
; An element with no address gives none; a group gives all of its own.
m: import-email/multiple first-mail "addresses" system/standard/email
print mold reduce [m/from m/to m/cc m/reply-to]                 ;== [[] [c@d e@f g@h] [] [a@b j@d]]
from-of: func [text] [get in import-email rejoin ["From: " text "^/Subject: s^/^/b"] 'from]
run-table "addresses" [
    [from-of "(no sender)"] []
    [from-of ",a@b"] [a@b]
    [from-of "a@b,,c@d"] [a@b c@d]
    [from-of "a@b; c@d"] [a@b c@d]
    [from-of "friends: c@d, e@f;"] [c@d e@f]
    [from-of "team: a@b, Name <c@d>; e@f"] [a@b c@d e@f]
    [from-of "undisclosed-recipients:;"] []
    [from-of {"Doe, John" <j@d>}] [j@d]
    [from-of {"Doe: John" <j@d>, k@d}] [j@d k@d]
    [from-of "a@b (comment, with comma)"] [a@b]
    [from-of "((nested) comment) a@b"] [a@b]
    [from-of "Name <a@b>, c@d"] [a@b c@d]
    [from-of ""] []
    [from-of "<a@b"] [a@b]
]
;== addresses 14 cases

; ---- HTTP status lines and Locations -------------------------------------------------
; A status line whose code is not three digits is a protocol error, not
; a body; a line that is no HTTP at all still is one.
foreach n [0 1 2 3 4 7 5 6] [
    print either error? set/any 'e try [read rejoin [http-base "/status/" n]] [
        e: disarm e
        find/tail e/arg1 "retrieved.  "
    ] [e]
]
;== Invalid status line: "HTTP/1.0 2000 OK"
;== Invalid status line: "HTTP/1.0 22222222222222222222 OK"
;== Invalid status line: "HTTP/1.0 -200 OK"
;== Invalid status line: "HTTP/1.0 20 OK"
;== Invalid status line: "HTTP/2 200"
;== Invalid status line: "HTTP/1.0 20x OK"
;== ok
;== ok
print err-of [read join http-base "/nohost"]
;== HTTP forwarding error: no host in the Location "http:///ok"

; ---- IMAP replies ------------------------------------------------------------------------
; A login answered with lines without end, however fast or slow they
; come, ends in the protocol's error within the port's time-out, and the
; lines kept stay few.  (The floods get a longer time-out, so that their
; bound comes first even in a slow build.)
imap-at: func [port user timeout] [
    make port! compose [scheme: 'imap host: "127.0.0.1" port-id: (to-integer port)
        user: (user) pass: "p" timeout: (timeout)]
]
flood-time: 3 * slowdown
run-table "imap" reduce [
    [ends [close p: open imap-at imap-port "flood" flood-time]] [user/message "Server error: imap reply too long" true true]
    [ends [close p: open imap-at imap-port "drip" 2]] [access/timeout none true true]
    [ends [close p: open imap-at cram-port "flood" flood-time]] [user/message "Server error: imap reply too long" true true]
    [ends [close p: open imap-at cram-port "drip" 2]] [access/timeout none true true]
    [ends [p: open imap-at imap-port "u" 2 also length? p close p]] [ok 2 true true]
    [ends [p: open imap-at cram-port "u" 2 also length? p close p]] [ok 2 true true]
]
;== imap 6 cases

; ---- POP and NNTP replies -------------------------------------------------------------
; A message, a help text, a list of article numbers or a walk of a group
; that comes a line at a time, each well within the port's time-out, ends
; in the protocol's error once the whole answer has taken data-slack
; time-outs (lowered here, with time-outs of 1 s, to end in seconds).
open-within: func [url timeout /local p] [p: make port! url p/timeout: timeout open p]
nntp-url: func [user] [rejoin [nntp:// user ":p@127.0.0.1:" nntp-port "/g"]]
print net-utils/data-slack                                      ;== 10
net-utils/data-slack: 2
run-table "pop and nntp" reduce [
    [ends [pick open-within pop-url "drip" 1 1]] [access/timeout none true true]
    ; a message cut off before its end is no message
    [ends [pick open-within pop-url "cut" 2 * slowdown 1]] [user/message "Server error: pop connection failed" true true]
    [ends [open-within nntp-url "drip-help" 1]] [access/timeout none true true]
    [ends [open-within nntp-url "drip-numbers" 1]] [access/timeout none true true]
    [ends [open-within nntp-url "drip-walk" 1]] [access/timeout none true true]
    [ends [p: open-within nntp-url "u" 2 * slowdown also length? p close p]] [ok 2 true true]
]
;== pop and nntp 6 cases
net-utils/data-slack: 10

; ---- FTP listings ----------------------------------------------------------------------
; An entry is one name in the folder listed: names that reach elsewhere
; are dropped.  A listing that never ends, or of too many names, is an
; error at its bound (both lowered here, to be reached soon even in a
; slow build).
system/schemes/ftp/passive: true
ftp-url: func [user] [rejoin [ftp:// user ":x@127.0.0.1:" ftp-port "/"]]
print mold read ftp-url "escape"                                ;== [%plain.txt %sub/ %link %dos.txt %bare.txt]
h: system/schemes/ftp/handler
print [h/max-listing h/max-entries]                             ;== 16777216 100000
h/max-listing: 4194304
h/max-entries: 10000
run-table "ftp listings" reduce [
    [ends [read ftp-url "endless"]] [user/message "Server error: ftp listing longer than 4194304 bytes" true true]
    [ends [read ftp-url "many"]] [user/message "Server error: ftp listing of more than 10000 entries" true true]
]
;== ftp listings 2 cases

call/wait/shell rejoin ["kill $(cat " home "/shaped.pid)"]
