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

; With every descriptor in use a lookup cannot be made at all: an error,
; not the none of a name that does not exist.  Once one is free again the
; names resolve as before.
home: to-tovra-file join get-env "HOME" "/"
write home/fds.r {Tovra []
files: copy [] loop 100 [if error? try [append files open %/etc/hosts] [break]]
foreach b [[read dns://localhost] [read dns://no-such-host.invalid] [open tcp://localhost:9]] [
    print either error? set/any 'r try b [r: disarm r reform [r/id r/arg1]] [mold :r]
]
close first files
print read dns://localhost}
out: make string! 200
call/wait/shell/output rejoin ["ulimit -n 20 && " to-local-file system/options/boot " -qws " to-local-file home/fds.r] out
prin out
;== socket-open localhost
;== socket-open no-such-host.invalid
;== socket-open localhost
;== 127.0.0.1
