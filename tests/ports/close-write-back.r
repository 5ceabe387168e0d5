Tovra [Title: "close writes a changed buffer back only over content it could cut"]

; A buffered scheme in memory: its content is read whole at open and the
; changed buffer written back at close.
log: copy []
mem-handler: make object! [
    init: func [port spec] [port/locals: copy "old text" port]
    open: func [port] [append log 'open]
    close: func [port] [append log 'close]
    read: func [port data /local n] [
        n: min port/state/num length? port/locals
        append data copy/part port/locals n
        remove/part port/locals n
        n
    ]
    write: func [port data /local n] [
        append log 'write
        n: port/state/num
        append port/locals copy/part data n
        n
    ]
]
cut-fails: make mem-handler [
    truncate: func [port] [append log 'truncate make error! [access write-error %mem]]
]
system/schemes: make system/schemes [
    mem: make system/schemes/default [handler: mem-handler]
    memfail: make system/schemes/default [handler: cut-fails]
]

; A handler without truncate: the buffer is written all the same.
p: open mem://x
print mold copy p                             ;== "old text"
insert p "new "
close p
print mold log                                ;== [open write close]
print mold p/locals                           ;== "new old text"

; A truncate that fails: the close raises its error, nothing is written over
; the old content, and the port is closed.
clear log
p: open memfail://x
insert p "new "
e: disarm try [close p]
print [error-name e mold e/arg1]              ;== access/write-error %mem
print mold log                                ;== [open truncate close]
print error? try [close p]                    ;== false
