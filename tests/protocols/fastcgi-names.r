Tovra [Title: "A FastCGI responder behind nginx serves forms of ever new field names"]
;; skip-torture
;; timeout: 1200
if not exists? %/usr/sbin/nginx [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
d: to-local-file home
sh: func [cmd] [call/wait/shell rejoin ["cd " d " && (" cmd ")"]]
here: system/script/path
do here/data/nginx.r

; The responder decodes each form into an object and answers its fields.
; Started without a wrapper, so its process id is the one whose memory is read.
sh rejoin [to-local-file system/options/boot " -qs "
    to-local-file here/data/fcgi_names_responder.r " " to-local-file home/responder.port " > responder.log 2>&1 & echo $! > responder.pid"]
fport: port-after home/responder.port none

hport: start-nginx-fastcgi home 1100 fport

; 100,000 requests of 10 names each no request sent before: a million names,
; thirty times the room of the global context.  Every answer lists its
; fields, and the responder's memory after the first tenth stays flat.
; A run that fails one allocation on purpose checks how the failure ends,
; not the load: a thousand requests are enough there.
count: either n: get-env "FCGI_NAMES_REQUESTS" [to-integer n] [
    either get-env "TOVRA_TEST_SHORT" [1000] [100000]]
out: make string! 1000
call/wait/output rejoin ["/usr/bin/python3 " to-local-file here/fcgi_names_client.py " " hport " " count " " trim read home/responder.pid] out
print trim/tail out
if not find/match out rejoin ["answers " count "/" count "^/"] [print-nginx-log home]
;== answers 100000/100000
;== memory flat
loop 200 [if find read home/responder.log "done" [break] wait 0.05]
print last parse/all read home/responder.log "^/"              ;== done
sh "kill $(cat nginx.pid) 2>/dev/null; kill $(cat responder.pid) 2>/dev/null; true"
