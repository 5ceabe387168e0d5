Tovra [Title: "A FastCGI listen port's socket is made as its backlog and local-ip say"]
; The system holds at least a listening socket's backlog and one more
; connection until they are taken (a connect or two more may slip in while
; the last ones complete); a connect past that is dropped and, within a
; second's timeout, fails.  Nothing is taken here: 13 connects all go
; through only on a backlog of 12 (the tcp default of 5 holds 6 or 7).
fcgi-held: func [spec [block!] tries [integer!] /local l conns] [
    l: open make port! append copy [scheme: 'fastcgi port-id: 0] spec
    conns: copy []
    attempt [
        loop tries [
            append conns open make port! compose [scheme: 'tcp host: "127.0.0.1" port-id: (l/port-id) timeout: 1]
        ]
    ]
    foreach c conns [close c]
    close l
    length? conns
]
print fcgi-held [backlog: 12] 13                            ;== 13

; A backlog of 0 or less is refused, as on a tcp listen port.
foreach b [0 -1] [
    print error-of [open make port! compose [scheme: 'fastcgi port-id: 0 backlog: (b)]]
]
;== script/out-of-range
;== script/out-of-range

; local-ip narrows the listening to that address; none given, it is every
; address.  Its socket, the sub-port, says where it listens.
fcgi-where: func [spec [block!] /local l where] [
    l: open make port! append copy [scheme: 'fastcgi port-id: 0] spec
    where: reduce [l/sub-port/local-ip l/sub-port/local-port = l/port-id]
    close l
    where
]
probe fcgi-where [local-ip: 127.0.0.1]                      ;== [127.0.0.1 true]
probe fcgi-where [backlog: 20 local-ip: 127.0.0.1]          ;== [127.0.0.1 true]
probe fcgi-where []                                         ;== [0.0.0.0 true]
