Tovra [Title: "FastCGI responder run once per request: the form as an object"]
; Started by spawn-fcgi with the listening socket as standard input.  Each
; request's form (body, or the query when there is none) becomes an object,
; and the answer lists its fields as name=value lines.
cgi: system/options/cgi
body: make string! 1000
buf: make string! 16384
while [all [wait [system/ports/input 10] positive? read-io system/ports/input buf 16380]] [
    append body buf
    clear buf
]
f: construct decode-cgi either empty? body [cgi/query-string] [body]
out: make string! 1000
foreach w next first f [repend out [w "=" get in f w newline]]
prin "Content-Type: text/plain^/^/"
prin out
