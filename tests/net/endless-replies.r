Tovra [Title: "Lines and replies that never end are cut off by size and time"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
call/wait/shell rejoin [python " " to-local-file join system/script/path %endless_peer.py " "
    home "/endless.port >/dev/null 2>&1 </dev/null & echo $! > " home "/endless.pid"]
loop 400 [if exists? to-tovra-file join home "/endless.port" [break] wait 0.05]
set [line-n greeting-n daytime-n slow-n drip-n lines-n long-n] parse read to-tovra-file join home "/endless.port" none
; Time limits are generous, and more so under collector torture.
slow: either find ["" "0"] any [get-env "TOVRA_GC_TORTURE" ""] [1] [30]
; A port with a 2 s time-out, or a long one with /patient (where the bound
; on size is to end it first, even in a slow build).
peer: func [scheme n /patient] [
    make port! compose [scheme: (to-lit-word scheme) host: "127.0.0.1" port-id: (to-integer n)
        timeout: (either patient [30 * slow] [2])]
]
; A smaller bound on replies, reached sooner in a slow build.
net-utils/reply-max: 65536
; What a block raises (its type/id and message), and whether it did so
; within 15 s.
ends: func [code /local t r] [
    t: now/precise
    r: either error? set/any 'r try code [r: disarm r reduce [to path! reduce [r/type r/id] r/arg1]] ['none]
    append r (difference now/precise t) < (0:00:15 * slow)
]

run-table "endless" [
    ; A line without an end: bounded in length.
    [ends [p: open/lines peer/patient 'tcp line-n pick p 1]] [access/protocol "line from the peer too long" true]
    ; A multi-line reply or an answer that never ends: bounded in size.
    [ends [open peer/patient 'ftp greeting-n]] [user/message "Server error: ftp reply too long" true]
    [ends [read to-url rejoin ["daytime://127.0.0.1:" daytime-n]]] [user/message "Server error: daytime reply too long" true]
    ; Kept alive line by line, or byte by byte: bounded in time.
    [ends [open peer 'ftp slow-n]] [access/timeout none true]
    [ends [p: open/lines peer 'tcp drip-n pick p 1]] [access/timeout none true]
]
;== endless 5 cases
attempt [close p]

; Many short lines in one burst come through whole and in order.
p: open/lines peer 'tcp lines-n
n: 0 last-line: none
while [l: pick p 1] [n: n + 1 last-line: l]
close p
print [n last-line]                                             ;== 200000 line 199999

; Text without a line end, arriving in small pieces, is read in time in
; proportion to its length (a rescan per piece made 16 MB take seconds).
p: open/direct peer 'tcp long-n
t: now/precise
print length? copy p                                            ;== 25165824
print (difference now/precise t) < (0:00:10 * slow)            ;== true
close p

call/wait/shell rejoin ["kill $(cat " home "/endless.pid)"]
