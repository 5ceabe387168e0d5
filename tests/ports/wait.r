Tovra [Title: "wait: times, ports, /all, timeouts and bad arguments"]
;; skip-torture
change-dir dirize to-tovra-file get-env "HOME"
elapsed: func [blk /local t] [t: now/precise do blk to-integer 1000 * to-decimal difference now/precise t]
within: func [ms lo hi] [all [ms >= lo ms < hi]]

; Nothing to wait for, or no time: none at once.
probe wait []                                       ;== none
probe wait none                                     ;== none
probe wait 0                                        ;== none
probe wait -5                                       ;== none
print within elapsed [wait 0] 0 50                  ;== true

; Integer seconds, decimal seconds and times.
print within elapsed [wait 0.2] 195 1000            ;== true
print within elapsed [wait 0:00:00.15] 145 1000     ;== true
print within elapsed [wait 1] 995 2000              ;== true
; A block is reduced first.
n: 0.1
print within elapsed [wait [n]] 95 1000             ;== true
print within elapsed [wait [n + 0.1]] 195 1000      ;== true

; Only one timeout; other kinds of values are refused.
print error-of [wait [1 2]]                         ;== script/invalid-arg
print error-of [wait [0.1 0:00:01]]                 ;== script/invalid-arg
print error-of [wait ["x"]]                         ;== script/invalid-arg
print error-of [wait [%file]]                       ;== script/invalid-arg

; A script scheme whose get-sub-port answers true is ready, false never.
ready-handler: make object! [
    init: func [port spec a b] [port]
    open: func [port a b c] []
    close: func [port a b c] []
    get-sub-port: func [port a b c] [port/user-data]
    awake: func [port a b c] [none]
]
system/schemes: make system/schemes [
    ready: make system/schemes/default [scheme: 'ready handler: ready-handler]
]
p1: open/direct [scheme: 'ready]
p1/user-data: true
p2: open/direct [scheme: 'ready]
p2/user-data: true
p3: open/direct [scheme: 'ready]
p3/user-data: false

; A ready port comes back at once, before any timeout.
print within elapsed [r: wait [p1 5]] 0 500         ;== true
print same? r p1                                    ;== true
print same? p1 wait p1                              ;== true
; Several ports: the first ready one, or all of them with /all.
print same? p2 wait [p3 p2 p1 5]                    ;== true
r: wait/all [p1 p3 p2 5]
print length? r                                     ;== 2
print all [same? r/1 p1 same? r/2 p2]               ;== true
; A port that is never ready waits out the timeout: none.
print within elapsed [r: wait [p3 0.2]] 195 1000    ;== true
probe r                                             ;== none

; Awake answering false drops a port; with time left the wait goes on.
p2/awake: [false]
r: wait/all [p1 p2]
print all [1 = length? r same? r/1 p1]              ;== true
print within elapsed [r: wait [p2 0.2]] 195 1000    ;== true
probe r                                             ;== none

; A throw out of an awake handler ends the wait with it.
p1/awake: [throw 'woke]
print catch [wait [p1 5] 'not-thrown]               ;== woke
p1/awake: none

; Ports listed in system/ports/wait-list are waited for too.
system/ports/wait-list: reduce [p1]
print same? p1 wait 5                               ;== true
system/ports/wait-list: p1
print same? p1 wait none                            ;== true
system/ports/wait-list: []

; A port of a scheme without a wait hook cannot be waited for.
f: open/direct %wait-test.tmp
print error-of [wait f]                             ;== script/invalid-arg
close f
delete %wait-test.tmp
