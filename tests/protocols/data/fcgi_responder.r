Tovra [Title: "FastCGI test responder"]
; Echoes the request: method, query, body length and start, header count.
; ?big asks for 70000 bytes of body, ?slow waits before answering.
cgi: system/options/cgi
body: make string! 1000
buf: make string! 16384
; The body is read as wait says it came.
while [all [wait [system/ports/input 10] positive? read-io system/ports/input buf 16380]] [
    append body buf
    clear buf
]
if cgi/query-string = "slow" [wait 2]
if cgi/query-string = "fail" [1 / 0]
prin "Content-Type: text/plain^/^/"
if cgi/query-string = "fail-late" [to-integer "x"]
either cgi/query-string = "big" [
    insert system/ports/output head insert/dup make string! 70000 "x" 70000
] [
    print [cgi/request-method mold cgi/query-string length? body mold copy/part body 20
        checksum body select cgi/other-headers "HTTP_X_TEST"]
]
