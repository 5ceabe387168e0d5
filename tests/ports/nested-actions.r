Tovra [Title: "Port actions nested deeper than ever before"]
; Each relay port writes through to the next one with write-io, so one
; write-io at the head runs 40 port actions inside one another, deeper than
; any the interpreter had run: the frames made for the new depths are
; released as they were taken (the checking build verifies every native
; leaves the interpreter's stacks as it found them).
got: copy ""
relay-handler: make object! [
    init: func [port spec] [port]
    open: func [port] [port/state/flags: port/state/flags or system/standard/port-flags/direct]
    close: func [port] [none]
    write: func [port data /local n] [
        n: port/state/num
        either port? port/locals [write-io port/locals data n] [append got copy/part data n]
        n
    ]
]
system/schemes: make system/schemes [relay: make system/schemes/default [handler: relay-handler]]
chain: none
loop 40 [p: open relay://x p/locals: chain chain: p]
print write-io chain "through forty" 7                         ;== 7
print got                                                       ;== through
print write-io chain " again" 6                                 ;== 6
print got                                                       ;== through again
