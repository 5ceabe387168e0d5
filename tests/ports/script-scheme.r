Tovra [Title: "Script schemes through the object scheme"]
; A scheme written in the language: a memory pipe.
log: copy []
pipe-handler: make object! [
    init: func [port spec] [append log 'init port/locals: copy "" port]
    open: func [port] [
        append log 'open
        port/state/flags: port/state/flags or system/standard/port-flags/direct
    ]
    close: func [port] [append log 'close]
    write: func [port data /local n] [
        append log 'write
        n: port/state/num
        append port/locals copy/part data n
        n
    ]
    read: func [port data /local n] [
        append log 'read
        n: min port/state/num length? port/locals
        append data copy/part port/locals n
        remove/part port/locals n
        n
    ]
]
system/schemes: make system/schemes [
    pipe: make system/schemes/default [handler: pipe-handler user: "u"]
]
print integer? system/standard/port-flags/direct  ;== true
print [system/standard/port-flags/open-append system/standard/port-flags/open-new]  ;== 4 8

p: open pipe://here
print [p/scheme p/user p/timeout]  ;== pipe u 30
insert p "hello^/world"
print mold copy p  ;== "hello^/world"
print mold copy p  ;== none
close p
print mold log  ;== [init open write read read close]

; A block spec sets port fields; the scheme's fields are laid over the
; defaults (none keeps the default, false resets it to none).
system/schemes: make system/schemes [
    pipe2: make system/schemes/default [handler: pipe-handler timeout: false proxy: make object! [host: "proxy"]]
]
p: make port! [scheme: 'pipe2 user: "me"]
print [p/user mold p/timeout p/proxy/host mold p/proxy/port-id]  ;== me none proxy none
print mold system/schemes/default/timeout  ;== 30

; A handler without a function for an action: bad-port-action.
q: make port! [scheme: 'bare handler: make object! [init: func [port spec] [port]]]
print get in disarm try [open q] 'id  ;== bad-port-action
e: disarm try [close make port! [scheme: 'x handler: make object! [init: func [p s][p] close: 1]]]
print [e/id e/arg1]  ;== bad-port-action close

; Errors raised by a handler come back to the caller.
r: make port! [scheme: 'bad handler: make object! [
    init: func [port spec] [port]
    open: func [port] [make error! "no way"]
]]
print get in disarm try [open r] 'arg1  ;== no way
s: make port! [scheme: 'bad2 handler: make object! [
    init: func [port spec] [port]
    open: func [port] [1 / 0]
]]
print get in disarm try [open s] 'id  ;== zero-divide

; A port made from an object of the port template's own words is that object.
o: make system/standard/port [scheme: 'pipe handler: pipe-handler]
p: make port! o
print p/scheme  ;== pipe


; Data that arrives three bytes at a time: a CR at the end of one read and
; the LF at the start of the next are one line end.
chunky-handler: make pipe-handler [
    read: func [port data /local n] [
        n: min 3 length? port/locals
        append data copy/part port/locals n
        remove/part port/locals n
        n
    ]
]
system/schemes: make system/schemes [chunky: make system/schemes/default [handler: chunky-handler]]
p: open/lines chunky://x
p/locals: "ab^M^/cd^M^/ef^M"
print mold copy p  ;== ["ab" "cd" "ef"]
close p
p: open chunky://x
p/locals: "ab^M^/cd^Mef"
print mold copy p  ;== "ab^/cd^/ef"
close p
p: open/binary chunky://x
p/locals: "ab^M^/cd"
print mold copy p  ;== #{61620D0A6364}
close p
