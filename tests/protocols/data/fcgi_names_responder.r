Tovra [Title: "FastCGI responder that turns every form field into a word"]
; Listens on the port given as its argument.  Each request's form (query or
; body) is decoded into an object; the answer lists its fields as
; name=value lines, so the client can check every name came back.  ?quit
; ends the loop; so do 60 seconds without a request.
listener: open to-url join "fastcgi://:" system/script/args
print "listening"
forever [
    if not same? listener wait [listener 60] [print "no request" break]
    req: first listener
    failed: error? set/any 'result try [
        cgi: get-modes req 'cgi
        body: make string! 1000
        buf: make string! 16384
        while [same? req wait [req 10]] [
            if zero? read-io req buf 16380 [break]
            append body buf
            clear buf
        ]
        q: cgi/query-string
        answer: case [
            q = "quit" ["bye"]
            true [
                form-obj: construct decode-cgi body
                out: make string! 400
                foreach w next first form-obj [
                    repend out [w "=" get in form-obj w newline]
                ]
                out
            ]
        ]
        insert req join "Content-Type: text/plain^/^/" answer
        q
    ]
    if failed [print mold disarm result]
    attempt [close req]
    if all [not failed result = "quit"] [break]
]
close listener
print "done"
