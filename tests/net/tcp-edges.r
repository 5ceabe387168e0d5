Tovra [Title: "tcp: half-close, async connect, no-wait reads, the socket table limit"]
python: "/usr/bin/python3"

server: open tcp://:0
url: rejoin [tcp://127.0.0.1: server/port-id]

; A peer that closes only its sending side still gets our answer.
if exists? to-tovra-file python [
    peer: {import socket,sys
s=socket.create_connection(("127.0.0.1",int(sys.argv[1])))
s.sendall(b"question"); s.shutdown(socket.SHUT_WR)
got=b""
while True:
    d=s.recv(100)
    if not d: break
    got+=d
s.close()
open(sys.argv[2],"wb").write(got)
}
    out: join get-env "HOME" "/half-close.txt"
    call reduce [python "-c" peer form server/port-id out]
    conn: first server
    print copy conn                                         ;== question
    insert conn "answer"
    close conn
    loop 200 [if all [exists? to-tovra-file out 0 < size? to-tovra-file out] [break] wait 0.05]
    print read to-tovra-file out                            ;== answer
]

; An async connect raises would-block; the port becomes ready to go on, and
; a second open completes the same connect.
c: make port! [scheme: 'tcp host: "127.0.0.1" port-id: server/port-id async-modes: [connect]]
r: error-of [open c]
print r                                                     ;== access/would-block
if r = 'access/would-block [
    print same? c wait [c 5]                                ;== true
    open c
]
print mold get-modes c 'async-modes                         ;== [read]
a: first server
set-modes c [async-modes: none]
insert a "data"
print copy/part c 4                                         ;== data
close a close c

; An async accept with nobody waiting raises would-block.
l: open make port! [scheme: 'tcp port-id: 0 async-modes: [accept]]
print error-of [first l]                                    ;== access/would-block
c: open rejoin [tcp://127.0.0.1: l/port-id]
wait [l 5]
a: first l
print a/remote-port = c/local-port                          ;== true
close a close c close l

; A no-wait port answers at once when nothing is there.
c: open/no-wait url
a: first server
t: now/precise
print none? copy/part c 1                                   ;== true
print (difference now/precise t) < 0:00:01                  ;== true
close a close c

; The socket table holds 512 sockets; the next open is refused.
close server
socks: copy []
print error-of [loop 600 [append socks open udp://:0]]      ;== access/socket-open
print length? socks                                         ;== 512
foreach s socks [close s]
s: open udp://:0
print integer? s/port-id                                    ;== true
close s
