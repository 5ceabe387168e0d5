Tovra [Title: "udp ports, socket modes and the interface list"]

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
print error-of [copy make port! [scheme: 'udp]]             ;== access/not-open

; Nothing came: copy ends with the timeout.
quiet: open make port! [scheme: 'udp port-id: 0 timeout: 1]
print error-of [copy quiet]                                 ;== access/timeout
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
print error-of [get-modes client 'no-delay]                 ;== script/invalid-arg
print error-of [set-modes client [broadcast: 1]]            ;== script/invalid-arg
print error-of [get-modes client 'async-modes]              ;== script/invalid-arg

; Multicast groups: joined once, left when dropped.
groups: [[239.1.2.3 127.0.0.1]]
set-modes client [multicast-groups: groups]
set-modes client [multicast-groups: groups]
print mold get-modes client 'multicast-groups               ;== [[239.1.2.3 127.0.0.1]]
set-modes client [multicast-groups: []]
print mold get-modes client 'multicast-groups               ;== []
print error-of [set-modes client [multicast-groups: [1]]]   ;== script/invalid-arg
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
print error-of [get-modes c 'broadcast]                     ;== script/invalid-arg
print error-of [set-modes c [no-delay: 1]]                  ;== script/invalid-arg
print error-of [get-modes c 'no-such-mode]                  ;== script/invalid-arg
set-modes c [async-modes: [read write]]
print mold get-modes c 'async-modes                         ;== [read write]
set-modes c [async-modes: 'read]
print mold get-modes c 'async-modes                         ;== 'read
print error-of [set-modes c [async-modes: [fly]]]           ;== script/invalid-arg
set-modes c [async-modes: none]
print mold get-modes listener 'network-modes
;== [type-of-service keep-alive receive-buffer-size send-buffer-size no-delay interfaces]

; Async read: would-block instead of a wait.
a: first listener
set-modes a [async-modes: 'read]
print error-of [copy/part a 1]                              ;== access/would-block
close a

; The interface list shows the loopback interface.
lo: none
foreach i get-modes c 'interfaces [if i/addr = 127.0.0.1 [lo: i]]
print [lo/name lo/netmask mold lo/flags]                    ;== lo 255.0.0.0 [loopback]
print logic? connected?                                     ;== true
close c close listener
