Tovra [Title: "tcp and listen ports over loopback"]

server: open/binary tcp://:0
print all [integer? server/port-id server/port-id > 0]      ;== true
url: rejoin [tcp://127.0.0.1: server/port-id]

; Connect, accept, both directions, then the peer closes.
client: open url
conn: first server
print conn/remote-ip = 127.0.0.1                            ;== true
print conn/host = conn/remote-ip                            ;== true
print conn/remote-port = client/local-port                  ;== true
insert client "hello"
print to-string copy/part conn 5                            ;== hello
insert conn "back"
close conn
print mold copy client                                      ;== "back"
close client

; A refused connect and a port number out of range.
held: refusing-port
print error-of [open rejoin [tcp://127.0.0.1: held/local-port]]  ;== access/no-connect
close held
print error-of [open tcp://127.0.0.1:70000]                 ;== script/out-of-range
print error-of [open make port! [scheme: 'tcp host: "127.0.0.1" port-id: 70000]]  ;== script/out-of-range
print error-of [open make port! [scheme: 'tcp host: "127.0.0.1" port-id: -1]]     ;== script/out-of-range
; An address of more or fewer than four parts is malformed, never cut
; to the first four (1.2.3.4.5 is not 1.2.3.4).
run-table "address" [
    [error-of [make port! tcp://1.2.3.4.5:80]] access/invalid-spec
    [error-of [make port! tcp://127.0.0.1.9:80]] access/invalid-spec
    [error-of [make port! tcp://1.2.3:80]] access/invalid-spec
    [error-of [make port! [scheme: 'tcp host: 127.0.0.1.9 port-id: 80]]] access/invalid-spec
    [error-of [make port! [scheme: 'tcp host: "127.0.0.1.9" port-id: 80]]] access/invalid-spec
    [error-of [read dns://1.2.3.4.5]] access/invalid-spec
    [p: make port! tcp://127.0.0.1:80 p/host] 127.0.0.1
]
;== address 7 cases

; A read with nothing coming ends with the port's timeout.
client: open make port! [scheme: 'tcp host: "127.0.0.1" port-id: server/port-id timeout: 1]
conn: first server
t: now/precise
print error-of [copy/part client 1]                         ;== access/timeout
print (difference now/precise t) < 0:00:10                  ;== true
close conn close client

; A send that cannot go on honours the timeout too: the peer never reads.
client: open/binary make port! [scheme: 'tcp host: "127.0.0.1" port-id: server/port-id timeout: 1]
conn: first server
big: head insert/dup make binary! 1048576 #{00} 1048576
print error-of [loop 200 [insert client big]]               ;== access/timeout
close conn close client

; wait on several sockets answers the one with data; /all answers both.
c1: open url  a1: first server
c2: open url  a2: first server
print none? wait [a1 a2 0.1]                                ;== true
insert c2 "x"
print same? a2 wait [a1 a2 5]                               ;== true
insert c1 "y"
wait 0.1
print length? wait/all [a1 a2 5]                            ;== 2
print same? c1 wait [c1 listen-dummy: server 0.2]           ;== false
close a1 close a2 close c1 close c2

; A connection waiting on the listen port makes it ready.
c3: open url
print same? server wait [server 5]                          ;== true
a3: first server
close a3 close c3

; An accepted connection nobody keeps is closed by the collector: the
; client sees the end of the data.
c4: open make port! [scheme: 'tcp host: "127.0.0.1" port-id: server/port-id timeout: 5]
accept-and-drop: does [first server 1]
accept-and-drop
recycle
print mold copy c4                                          ;== none
close c4

; Status of a connected and a closed port; icmp cannot be opened.
c5: open url  a5: first server
print query c5                                              ;== true
close a5 close c5
print error-of [open icmp://127.0.0.1]                      ;== access/invalid-spec

; The FastCGI listening socket is only for a FastCGI responder.
print error-of [open make port! [scheme: 'tcp port-id: 'fastcgi-listen]]  ;== access/socket-open
print error-of [open make port! [scheme: 'tcp port-id: 1 backlog: 0]]    ;== script/out-of-range
close server
