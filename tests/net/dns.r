Tovra [Title: "DNS: names from /etc/hosts, synchronous and through the dns port"]

print read dns://localhost                                  ;== 127.0.0.1
print read dns://127.0.0.1                                  ;== localhost
print none? read dns://no-such-host.invalid                 ;== true
print string? read dns://                                   ;== true
print error-of [read dns://1..2]                            ;== access/invalid-spec

; Connecting by name goes through the same lookup.
listener: open tcp://:0
c: open rejoin [tcp://localhost: listener/port-id]
a: first listener
print a/remote-ip                                           ;== 127.0.0.1
close a close c close listener

; The asynchronous port: insert a name, wait, copy the answer.
p: open dns:///async
insert p "localhost"
print error-of [insert p "localhost"]                       ;== script/bad-port-action
print same? p wait [p 5]                                    ;== true
print copy p                                                ;== 127.0.0.1
insert p 127.0.0.1
wait [p 5]
print copy p                                                ;== localhost
print error-of [copy p]                                     ;== script/bad-port-action
close p

; 255 lookups can be pending at once; the next port is refused.  A live
; request with the highest id blocks nothing once others are free again.
ports: copy []
loop 255 [append ports open dns:///async]
print error-of [open dns:///async]                          ;== access/socket-open
foreach q copy/part ports 254 [close q]
q: open dns:///async
insert q "localhost"
print copy q                                                ;== 127.0.0.1
print read dns://localhost                                  ;== 127.0.0.1
close q
close last ports
