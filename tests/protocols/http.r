Tovra [Title: "http scheme against a python3 http.server on loopback"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]

home: get-env "HOME"
port-file: join home "/http.port"
call/wait/shell rejoin [python " " to-local-file join system/script/path %http_peer.py " "
    port-file " >/dev/null 2>&1 </dev/null & echo $! > " home "/http.pid"]
loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
n: read to-tovra-file port-file
base: join http://127.0.0.1: n

print read join base "/hello"                                   ;== hello world
b: read/binary join base "/binary"
print [length? b copy/part b 4]                                 ;== 16384 #{00010203}
; The Host field carries the port when it is not 80.
print (read join base "/host") = join "127.0.0.1:" n            ;== true

; open, then the headers and the body through the port.
p: open join base "/hello"
print [p/locals/headers/Content-Length p/date/year p/size]      ;== 11 2026 11
print copy p                                                    ;== hello world
close p
; query fills the size and date with a HEAD request.
p: make port! join base "/hello"
query p
print [p/size p/date/month]                                     ;== 11 12
; ... and the status, which the words asking about a url test.
print p/status                                                  ;== file
print [exists? join base "/hello" size? join base "/hello" modified? join base "/hello"]
;== true 11 1-Dec-2026/10:00
i: info? join base "/hello"
print [i/size i/type i/date/day]                                ;== 11 file 1
print [exists? join base "/nothing-here" size? join base "/nothing-here" modified? join base "/nothing-here"]
;== false none none
; A url that is not there, or whose server cannot be reached, has no
; information, as a missing file has none.
held: refusing-port
print [info? join base "/nothing-here" info? join http://127.0.0.1: held/local-port info? %nothing-here]
;== none none none
close held

; A read position asks for the rest with Range over HTTP/1.1; a server
; that ignores Range sends everything, and the start is dropped here.
p: open/skip join base "/range" 4
print [p/locals/headers/X-Seen copy p]                          ;== HTTP/1.1|bytes=4- 456789
close p
print read/skip join base "/norange" 4                          ;== 456789
print read join base "/range"                                   ;== 0123456789

; POST through read/custom, with extra header fields.
print read/custom join base "/form" [post "a=1&b=2"]            ;== POST application/x-www-form-urlencoded a=1&b=2
print read/custom join base "/ask" [header [X-Test: "yes"]]     ;== agent=True x=yes
; A forwarded POST is sent again as GET.
print read/custom join base "/moved" [post "x=1"]               ;== GET

; Redirects: relative, relative to the directory, absolute on the same host.
print read join base "/rel"                                     ;== hello world
print read join base "/dir/rel2"                                ;== no credentials
creds: rejoin [http://tovra:secret@127.0.0.1: n]
print read join creds "/auth"                                   ;== Basic dG92cmE6c2VjcmV0
print read join creds "/same-host"                              ;== Basic dG92cmE6c2VjcmV0
; Credentials stay with the host they were given for.
print read join creds "/other-host"                             ;== no credentials

; Circular forwarding, a scheme without a handler, an error status.
print copy/part err-of [read join base "/loop1"] 19            ;== Error.  Target url:
print found? find err-of [read join base "/loop1"] "Circular forwarding detected"  ;== true
print found? find err-of [read join base "/to-ftp"] "HTTP forwarding error: Scheme gopher"  ;== true
print found? find err-of [read join base "/missing"] "Server response: HTTP/1.0 404"  ;== true

; A step down from https to http is refused unless the request asks for it.
h: system/schemes/http/handler
print found? find err-of [h/forward-check 'https 'http false "http://x/"] "refused"  ;== true
print h/forward-check 'https 'http true "http://x/"             ;== true
; An upgrade is followed when https is there, and refused as unknown when not.
print either in system/schemes 'https [h/forward-check 'http 'https false "https://x/"] [
    found? find err-of [h/forward-check 'http 'https false "https://x/"] "not supported"]  ;== true

; A server that sends garbage: the whole answer is the body.  One that
; hangs up without answering, and one slower than the timeout.
print mold read/binary join base "/garbage"                     ;== #{0001676172626167652C206E6F7420687474700D0A}
print found? find err-of [read join base "/cut"] "could not be retrieved"  ;== true
p: make port! join base "/slow"
p/timeout: 1
t: now/precise
e: disarm try [open p]
print e/code                                                    ;== 512
print (difference now/precise t) < 0:00:04                      ;== true

h: parse-header none "A: 1^/B-c: two^/  three^/A: 4^/^/body"
print mold reduce [h/A h/B-c h/content]                         ;== [["1" "4"] "two three" "body"]
o: decode-url http://me:p@ss@host:8080/a/b/c.txt
print mold reduce [o/user o/pass o/host o/port-id o/path o/target]  ;== ["me" "p@ss" "host" 8080 "a/b/" "c.txt"]

call/wait/shell rejoin ["kill $(cat " home "/http.pid)"]
