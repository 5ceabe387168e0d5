Tovra [Title: "DNS: names from /etc/hosts, synchronous and through the dns port"]
code-of: func [blk /local e] [either error? set/any 'e try blk [e: disarm e e/code] ['ok]]

print read dns://localhost                                  ;== 127.0.0.1
print read dns://127.0.0.1                                  ;== localhost
print none? read dns://no-such-host.invalid                 ;== true
print string? read dns://                                   ;== true
print code-of [read dns://1..2]                             ;== 505

; Connecting by name goes through the same lookup.
listener: open tcp://:0
c: open rejoin [tcp://localhost: listener/port-id]
a: first listener
print a/remote-ip                                           ;== 127.0.0.1
close a close c close listener

; The asynchronous port: insert a name, wait, copy the answer.
p: open dns:///async
insert p "localhost"
print code-of [insert p "localhost"]                        ;== 323
print same? p wait [p 5]                                    ;== true
print copy p                                                ;== 127.0.0.1
insert p 127.0.0.1
wait [p 5]
print copy p                                                ;== localhost
print code-of [copy p]                                      ;== 323
close p

; 255 lookups can be pending at once; the next port is refused.  A live
; request with the highest id blocks nothing once others are free again.
ports: copy []
loop 255 [append ports open dns:///async]
print code-of [open dns:///async]                           ;== 506
foreach q copy/part ports 254 [close q]
q: open dns:///async
insert q "localhost"
print copy q                                                ;== 127.0.0.1
print read dns://localhost                                  ;== 127.0.0.1
close q
close last ports
