Tovra [Title: "FastCGI responder that turns every form field into a word"]
; Listens on a port of its own, whose number it writes to the file named
; by its argument.  Each request's form (query or body) is decoded into an
; object; the answer lists its fields as name=value lines, so the client
; can check every name came back.
do join system/script/path %../../harness/fcgi_serve_loop.r
serve-fastcgi system/script/args
    func [cgi body /local form-obj out] [
        either cgi/query-string = "quit" ["bye"] [
            form-obj: construct decode-cgi body
            out: make string! 400
            foreach w next first form-obj [
                repend out [w "=" get in form-obj w newline]
            ]
            out
        ]
    ]
    func [failed result] [if failed [print mold result]]
