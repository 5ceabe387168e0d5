Tovra [Title: "The loop of the FastCGI responders the tests start"]
; serve-fastcgi listens on loopback, on a port the system chooses, writes
; its number and a line end to the file named by the string it is given
; (for the test to wait for, see port-after in prelude.r), and takes each
; request when `wait` says one came, then reads its body as `wait` says it arrives.
; `answer cgi body` gives the text sent after the header; `report failed
; result` is told how each request ended: its query string, or the error
; (disarmed) that ended it.  ?quit ends the loop; so do 60 seconds without
; a request.
serve-fastcgi: func [port-file [string!] answer report /local listener req failed result cgi body buf] [
    ; The system holds up to 64 connections that wait for their turn, as
    ; many as nginx's worker connections (nginx.r): past the backlog the
    ; rest would have their connects dropped and sent again after 1, 3, 7,
    ; 15 s..., the slot freed by each request served taken first by the
    ; next new connect, so that under a slow responder one could wait on
    ; past its client's every try.
    listener: open make port! [scheme: 'fastcgi port-id: 0 backlog: 64 local-ip: 127.0.0.1]
    write to-tovra-file port-file join listener/port-id newline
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
            insert req join "Content-Type: text/plain^/^/" answer cgi body
            cgi/query-string
        ]
        if failed [result: disarm result]
        report failed result
        attempt [close req]
        if all [not failed result = "quit"] [break]
    ]
    close listener
    print "done"
]
