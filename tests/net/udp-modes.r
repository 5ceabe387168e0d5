Tovra [Title: "udp ports, socket modes and the interface list"]
code-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e e/code] ['ok]]

; A bound datagram port and a client: one datagram each way, the sender recorded.
server: open udp://:0
print all [integer? server/port-id server/port-id > 0]      ;== true
client: open rejoin [udp://127.0.0.1: server/port-id]
insert client "ping"
print same? server wait [server 5]                          ;== true
print copy server                                           ;== ping
print server/remote-port = client/local-port                ;== true
insert server "pong"
print copy client                                           ;== pong
print code-of [copy make port! [scheme: 'udp]]              ;== 501

; Nothing came: copy ends with the timeout.
quiet: open make port! [scheme: 'udp port-id: 0 timeout: 1]
print code-of [copy quiet]                                  ;== 512
close quiet

; Socket modes round-trip on udp.
foreach [mode value] reduce ['broadcast true 'broadcast false 'type-of-service 16 'multicast-ttl 7
    'multicast-loopback false 'multicast-loopback true 'multicast-interface 127.0.0.1] [
    set-modes client reduce [to-set-word mode value]
    print [mode (get-modes client mode) = value]
]
;== broadcast true
;== broadcast true
;== type-of-service true
;== multicast-ttl true
;== multicast-loopback true
;== multicast-loopback true
;== multicast-interface true
set-modes client [receive-buffer-size: 65536]
print (get-modes client 'receive-buffer-size) >= 65536      ;== true
print code-of [get-modes client 'no-delay]                  ;== 305
print code-of [set-modes client [broadcast: 1]]             ;== 305
print code-of [get-modes client 'async-modes]               ;== 305

; Multicast groups: joined once, left when dropped.
groups: [[239.1.2.3 127.0.0.1]]
set-modes client [multicast-groups: groups]
set-modes client [multicast-groups: groups]
print mold get-modes client 'multicast-groups               ;== [[239.1.2.3 127.0.0.1]]
set-modes client [multicast-groups: []]
print mold get-modes client 'multicast-groups               ;== []
print code-of [set-modes client [multicast-groups: [1]]]    ;== 305
close client close server

; tcp modes.
listener: open tcp://:0
c: open rejoin [tcp://127.0.0.1: listener/port-id]
print mold get-modes c 'network-modes
;== [type-of-service keep-alive receive-buffer-size send-buffer-size no-delay interfaces async-modes]
foreach [mode value] reduce ['no-delay true 'no-delay false 'keep-alive true 'keep-alive false 'type-of-service 8] [
    set-modes c reduce [to-set-word mode value]
    print [mode (get-modes c mode) = value]
]
;== no-delay true
;== no-delay true
;== keep-alive true
;== keep-alive true
;== type-of-service true
set-modes c [send-buffer-size: 32768]
print (get-modes c 'send-buffer-size) >= 32768              ;== true
print code-of [get-modes c 'broadcast]                      ;== 305
print code-of [set-modes c [no-delay: 1]]                   ;== 305
print code-of [get-modes c 'no-such-mode]                   ;== 305
set-modes c [async-modes: [read write]]
print mold get-modes c 'async-modes                         ;== [read write]
set-modes c [async-modes: 'read]
print mold get-modes c 'async-modes                         ;== 'read
print code-of [set-modes c [async-modes: [fly]]]            ;== 305
set-modes c [async-modes: none]
print mold get-modes listener 'network-modes
;== [type-of-service keep-alive receive-buffer-size send-buffer-size no-delay interfaces]

; Async read: would-block instead of a wait.
a: first listener
set-modes a [async-modes: 'read]
print code-of [copy/part a 1]                               ;== 517
close a

; The interface list shows the loopback interface.
lo: none
foreach i get-modes c 'interfaces [if i/addr = 127.0.0.1 [lo: i]]
print [lo/name lo/netmask mold lo/flags]                    ;== lo 255.0.0.0 [loopback]
print logic? connected?                                     ;== true
close c close listener
