Tovra [Title: "A responder that runs its script once per request serves forms of ever new field names"]
;; skip-torture
;; timeout: 900
if not all [exists? %/usr/bin/spawn-fcgi exists? %/usr/sbin/nginx] [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
d: to-local-file home
sh: func [cmd] [call/wait/shell rejoin ["cd " d " && (" cmd ")"]]
here: system/script/path
do here/data/nginx.r

; spawn-fcgi hands the interpreter the listening socket as standard input
; (-n: no fork, and no wrapper, so its process id is the responder's, whose
; memory is read).  A sanitizer build would hold freed memory back in its
; quarantine, which looks like growth: it gets none.  spawn-fcgi needs a
; port number of its own.
fport: first serve-on-ports home 1 "responder.pid" func [ports] [
    sh rejoin ["ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 spawn-fcgi -n -a 127.0.0.1 -p " ports/1 " -- "
        to-local-file system/options/boot " -qs " to-local-file here/data/fcgi_form_responder.r
        " > responder.log 2>&1 & echo $! > responder.pid"]
]

hport: start-nginx-fastcgi home 800 fport

; 20 names no request sent before in each: 4,000 requests bring 80,000
; names, more than twice the room of the global context, which once filled
; for good at request 1,576 (502 from then on).  bench/fcgi_responder.py
; runs a million.
count: either n: get-env "FCGI_NAMES_REQUESTS" [to-integer n] [4000]
out: make string! 1000
call/wait/output rejoin ["/usr/bin/python3 " to-local-file here/fcgi_names_client.py " "
    hport " " count " " trim/all read home/responder.pid " 4 20"] out
print trim/tail out
if not find/match out rejoin ["answers " count "/" count "^/"] [print-nginx-log home]
;== answers 4000/4000
;== memory flat
sh "kill $(cat nginx.pid) 2>/dev/null; kill $(cat responder.pid) 2>/dev/null; true"
