Tovra [Title: "FastCGI responder written as a loop over wait"]
; Listens on a port of its own, whose number it writes to the file named
; by its argument.  Prints one line per request: its query, or the error
; that ended it.
do join system/script/path %../../harness/fcgi_serve_loop.r
serve-fastcgi system/script/args
    func [cgi body] [
        rejoin ["waited " cgi/request-method " " mold cgi/query-string " "
            length? body " " checksum body]
    ]
    func [failed result] [
        print either failed [mold reduce [result/id result/arg2]] [join "query " result]
    ]
