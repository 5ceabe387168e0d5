Tovra [Title: "A port whose filling fails at open is closed at once"]
; A buffered port reads all its data while it opens; when that read fails,
; the port is closed there and then (its handler's close runs), not left
; open until the collector finds it.
log: copy []
failing-handler: make object! [
    init: func [port spec] [port]
    open: func [port] [append log 'open]
    close: func [port] [append log 'close]
    read: func [port data] [append log 'read make error! "cannot read"]
]
system/schemes: make system/schemes [failing: make system/schemes/default [handler: failing-handler]]
foreach action [[read failing://x] [open failing://x] [read/binary failing://x]] [
    clear log
    e: disarm try action
    print [e/arg1 mold log]
]
;== cannot read [open read close]
;== cannot read [open read close]
;== cannot read [open read close]
