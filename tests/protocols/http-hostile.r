Tovra [Title: "http against a server that lies: lengths, endless answers, floods of fields and interim heads, slow peers, redirects"]
;; timeout: 120
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]

home: get-env "HOME"
port-file: join home "/hostile.port"
call/wait/shell rejoin [python " " to-local-file join system/script/path %hostile_http_peer.py " "
    port-file " >/dev/null 2>&1 </dev/null & echo $! > " home "/hostile.pid"]
loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
peer-port: read to-tovra-file port-file
base: join http://127.0.0.1: peer-port

; What a read gives: its text, or the error's type/id and the start of its message.
try-read: func [path /local e m] [
    either error? set/any 'e try [to-string read join base path] [
        e: disarm e
        m: form e/arg1
        reduce [to-path reduce [e/type e/id] copy/part m any [find m base 40]]
    ] [e]
]
; The time and memory a block takes stay under the bounds given.
bounded: func [code [block!] seconds megabytes /local t m] [
    recycle
    t: now/precise m: stats
    error? try code
    recycle
    reduce [(difference now/precise t) < (slowdown * to-time seconds) (stats - m) < (megabytes * 1048576)]
]

; Bodies: exact lengths, short bodies and resets, chunked answers.
run-table "body" [
    [try-read "/len/4"] "abcd"
    [try-read "/len/0004"] "abcd"
    [try-read "/len/4|4"] "abcd"
    [try-read "/short"] [access/read-error ""]
    [try-read "/reset/len"] [access/read-error ""]
    [try-read "/reset/nolen"] [access/read-error ""]
    [try-read "/chunked"] "hello, world"
    [length? try-read "/chunked-big"] 300000
    [try-read "/chunked-cut"] [access/read-error ""]
    [try-read "/chunked-bad"] [user/message "Error.  Target url: "]
    [try-read "/chunked-huge"] [user/message "Error.  Target url: "]
]
;== body 11 cases
p: open join base "/chunked"
print [p/size copy p]                                           ;== 12 hello, world
close p
print found? find err-of [read join base "/short"] "ended after 4 of 100 bytes"  ;== true
print found? find err-of [read join base "/reset/len"] "reset"                  ;== true
print found? find err-of [read join base "/chunked-bad"] {Invalid chunk size: "zz"}  ;== true

; Below http: on a connection the peer resets, read-io answers a failure
; once the data before the reset is taken, not the 0 of a close.
sub: open/binary/direct join tcp://127.0.0.1: peer-port
insert sub "GET /reset/nolen HTTP/1.0^M^/^M^/"
buf: make binary! 64
n: 0
while [0 < r: read-io sub buf 1024] [n: n + r]
print [n r]                                                     ;== 23 -1
close sub

; Content-Length must be one non-negative integer.
foreach v ["-5" "99999999999999999999" "1e3" "4.0" "4%2C4" "4|5" "" "+4"] [
    e: err-of [read join base join "/len/" v]
    if not all [string? e find e "Invalid Content-Length"] [print ["accepted Content-Length" mold v e]]
]
p: make port! join base "/len/4"
query p
print p/size                                                    ;== 4
p: make port! join base "/len/-5"
print found? find err-of [query p] "Invalid Content-Length: -5" ;== true

; A length of 10 followed by endless bytes: the 10 are the answer, at once.
print mold try-read "/endless-body"                             ;== "0123456789"
print bounded [read join base "/endless-body"] 10 8             ;== true true

; Heads: a flood of distinct field names is refused before the word table
; fills; endless heads and endless interim heads stop at their bounds.
w: length? first system/words
print err-of [read join base "/fields/5000/a"]                  ;== Header has too many fields (more than 1000)
print found? find err-of [read join base "/fields/80000/b"] "head longer than"  ;== true
print (length? first system/words) - w <= 1000                  ;== true
print try-read "/fields/999/c"                                  ;== ok
print found? find err-of [read join base "/endless-head"] "head longer than"    ;== true
print found? find err-of [read join base "/endless-line"] "head longer than"    ;== true
print bounded [read join base "/endless-line"] 20 16           ;== true true
print try-read "/continue/100"                                  ;== done
print found? find err-of [read join base "/continue/101"] "More than 100 interim answers"  ;== true
print bounded [read join base "/continue/80000"] 10 16          ;== true true
print bounded [read join base "/endless-continue"] 10 16        ;== true true

; Slow peers: a head or body that stops coming times out.
foreach path ["/stall-head" "/stall-body"] [
    p: make port! join base path
    p/timeout: 1
    t: now/precise
    print [get in disarm try [open p] 'code (difference now/precise t) < (0:00:06 * slowdown)]
]
;== 512 true
;== 512 true
; A head cut by the close is a read error, never an empty success; a head
; dripped a byte a second must still come whole within the time-out.
run-table "cut head" [
    [try-read "/cut-head"] [access/read-error ""]
    [try-read "/cut-status"] [access/read-error ""]
]
;== cut head 2 cases
print found? find err-of [read join base "/cut-head"] "the answer ended inside its head"  ;== true
p: make port! join base "/drip-head"
p/timeout: 2
t: now/precise
print [get in disarm try [open p] 'code (difference now/precise t) < (0:00:05 * slowdown)]
;== 512 true

; Redirects: a chain stops after 20, having asked 21 times.
t: now/precise
print replace err-of [read join base "/chain/0"] base "BASE"
;== HTTP forwarding error: more than 20 redirects, stopped at URL BASE/chain/21
print try-read "/chain-count"                                   ;== 21
print (difference now/precise t) < (0:00:10 * slowdown)     ;== true
; A target with control characters is refused; blanks go encoded.
repeat i 5 [print err-of [read join base join "/location/" i - 1]]
;== HTTP forwarding error: control characters in the target "/a^MInjected: yes"
;== HTTP forwarding error: control characters in the target "/a^Ab"
;== HTTP forwarding error: control characters in the target "/a^@b"
;== HTTP forwarding error: control characters in the target "/a^-b"
;== HTTP forwarding error: control characters in the target "/a^~b"
print try-read "/location/5"                                    ;== GET /echo/a%20b/c%20d HTTP/1.0
; An empty Location is named as such.
foreach i [6 7] [print replace err-of [read join base join "/location/" i] base "BASE"]
;== HTTP forwarding error: empty Location field in the answer from URL BASE/location/6
;== HTTP forwarding error: empty Location field in the answer from URL BASE/location/7

; Over a session, distinct names from peers cost nothing once read: far
; more of them than the global context has room for, then an honest answer
; with one unseen field, and the words in use stay few.
n: 0
e: none
loop 40 [
    n: n + 1
    if string? e: err-of [read join base rejoin ["/fields/990/s" n]] [break]
]
print [n e]                                                     ;== 40 ok
print try-read "/len/%204"                                      ;== abcd
print get in import-email "X-Mailer: fresh^/Subject: hi^/^/body" 'x-mailer  ;== fresh
recycle
print (length? first system/words) - w <= 8000                  ;== true

call/wait/shell rejoin ["kill $(cat " home "/hostile.pid)"]
