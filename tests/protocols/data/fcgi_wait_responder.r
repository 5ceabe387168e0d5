Tovra [Title: "FastCGI responder written as a loop over wait"]
; Listens on the port given as its argument and takes each request when
; `wait` says one came, then reads its body as `wait` says it arrives.
; Prints one line per request: its query, or the error that ended it.
; ?quit ends the loop; so do 60 seconds without a request.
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
        insert req rejoin ["Content-Type: text/plain^/^/waited " cgi/request-method " "
            mold cgi/query-string " " length? body " " checksum body]
        cgi/query-string
    ]
    if failed [result: disarm result]
    print either failed [mold reduce [result/id result/arg2]] [join "query " result]
    attempt [close req]
    if all [not failed result = "quit"] [break]
]
close listener
print "done"
