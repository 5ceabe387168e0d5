Tovra [Title: "FastCGI ports under wait: in process, then a responder loop behind nginx"]
;; timeout: 120
if not exists? %/usr/sbin/nginx [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
d: to-local-file home
sh: func [cmd] [call/wait/shell rejoin ["cd " d " && (" cmd ")"]]
here: system/script/path

; ---- in process: the listener and a request port, fed by a tcp client ----
rec: func [type content /local n] [
    n: length? content
    rejoin [#{01} to char! type #{0001} to char! n / 256 to char! n // 256 #{0000} content]
]
pair: func [name value] [rejoin [#{} to char! length? name to char! length? value name value]]
lport: free-port
l: open to-url join "fastcgi://:" lport
print none? wait [l 0.2]                                    ;== true
c: open/binary/direct rejoin [tcp://127.0.0.1: lport]
print same? l wait [l 5]                                    ;== true
r: first l
insert c rec 1 #{0001000000000000}
; Parameters not yet whole, no input: not ready.
print none? wait [r 0.3]                                    ;== true
insert c rejoin [rec 4 pair "REQUEST_METHOD" "POST" rec 4 #{} rec 5 "hi"]
print same? r wait [r 5]                                    ;== true
buf: make string! 10
print [read-io r buf 10 buf]                                ;== 2 hi
insert c rec 5 #{}
print same? r wait [r 5]                                    ;== true
print read-io r buf 10                                      ;== 0
close r
close c
close l

; ---- a responder loop over wait, behind nginx ----
fport: free-port hport: free-port
sh rejoin ["timeout 100 " to-local-file system/options/boot " -qs "
    to-local-file here/data/fcgi_wait_responder.r " " fport " > responder.log 2>&1 & echo $! > responder.pid"]
loop 400 [if attempt [find read home/responder.log "listening"] [break] wait 0.05]
conf: {daemon off;
worker_processes 1;
pid @D@/nginx.pid;
error_log @D@/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path @D@/body; fastcgi_temp_path @D@/fastcgi;
  proxy_temp_path @D@/proxy; scgi_temp_path @D@/scgi; uwsgi_temp_path @D@/uwsgi;
  server {
    listen 127.0.0.1:@H@;
    location / {
      include /etc/nginx/fastcgi_params;
      fastcgi_pass 127.0.0.1:@F@;
    }
  }
}
}
foreach [k v] reduce ["@D@" d "@H@" form hport "@F@" form fport] [replace/all conf k v]
write home/nginx.conf conf
sh rejoin ["chmod 755 " d "; timeout 100 nginx -p " d " -c " d "/nginx.conf -e " d "/error.log & echo $! > nginx.pid"]
url: rejoin ["http://127.0.0.1:" hport "/x"]
loop 400 [if attempt [close open rejoin [tcp://127.0.0.1: hport] true] [break] wait 0.05]
curl: func [args /local out] [
    out: make string! 100
    call/wait/output rejoin ["curl -sS " args] out
    trim/tail out
]
print curl rejoin [url "?q=1"]                              ;== waited GET "q=1" 0 0
print curl rejoin ["--data-binary 'hello=world' " url]     ;== waited POST "" 11 3324059
write home/big.txt head insert/dup make string! 200000 "y" 200000
print curl rejoin ["--data-binary @" d "/big.txt " url]     ;== waited POST "" 200000 3005242
print curl rejoin ["-w '%{http_code}\n' --parallel --parallel-max 20 "
    rejoin collect [loop 20 [keep "-o /dev/null " keep url keep " "]] " | sort | uniq -c | awk '{print $1, $2}'"]  ;== 20 200
; A request the responder refuses is answered by nginx as a failure, the
; reason is the script's to see, and the loop goes on.
call/wait/shell rejoin ["/usr/bin/python3 " to-local-file here/fcgi_client.py " " fport " many-names > /dev/null"]
print curl rejoin [url "?quit"]                             ;== waited GET "quit" 0 0
loop 200 [if find read home/responder.log "done" [break] wait 0.05]
log: parse/all read home/responder.log "^/"
print length? log                                           ;== 27
print mold copy/part log 4                                  ;== ["listening" "query q=1" "query " "query "]
print pick log 25                                           ;== [bad-bad "More than 1000 parameter names"]
print last log                                              ;== done
sh "kill $(cat nginx.pid); kill $(cat responder.pid) 2>/dev/null; true"
