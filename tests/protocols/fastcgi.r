Tovra [Title: "FastCGI responder: records from a client, waiting on its ports, then nginx in front"]
if not all [exists? %/usr/bin/spawn-fcgi exists? %/usr/sbin/nginx] [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
d: to-local-file home
sh: func [cmd] [call/wait/shell rejoin ["cd " d " && (" cmd ")"]]
here: system/script/path
do here/data/nginx.r

; Outside responder mode a fastcgi port needs a port number, and takes no host.
print error-of [open fastcgi://]                                ;== access/invalid-spec
print error-of [open fastcgi://example.com:9000]                ;== script/feature-na

; Waiting on a listen port and a request port, fed by a tcp client here.
rec: func [type content /local n] [
    n: length? content
    rejoin [#{01} to char! type #{0001} to char! n / 256 to char! n // 256 #{0000} content]
]
pair: func [name value] [rejoin [#{} to char! length? name to char! length? value name value]]
; On port 0 the system chooses, and the port says which.
l: open fastcgi://:0
lport: l/port-id
print lport > 0                                             ;== true
print none? wait [l 0.2]                                    ;== true
c: open/binary/direct rejoin [tcp://127.0.0.1: lport]
print same? l wait [l 5]                                    ;== true
r: first l
insert c rec 1 #{0001000000000000}
; Parameters not yet whole, no input: not ready (in async read mode too).
print none? wait [r 0.3]                                    ;== true
set-modes r [async-modes: [read]]
print none? wait [r 0.3]                                    ;== true
set-modes r [async-modes: none]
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

; The responder: this interpreter started by spawn-fcgi, the socket on fd 0.
; spawn-fcgi needs a port number of its own.
fport: first serve-on-ports home 1 "responder.pid" func [ports] [
    sh rejoin ["timeout 120 spawn-fcgi -n -a 127.0.0.1 -p " ports/1 " -- "
        to-local-file system/options/boot " -qs " to-local-file here/data/fcgi_responder.r
        " > responder.log 2>&1 & echo $! > responder.pid"]
]
client: func [case /local out] [
    out: make string! 100
    call/wait/output rejoin ["/usr/bin/python3 " to-local-file here/fcgi_client.py " " fport " " case] out
    trim/tail out
]
print client "values"                   ;== 10 0 b'\x0e\x01FCGI_MAX_CONNS1\r\x01FCGI_MAX_REQS1\x0f\x01FCGI_MPXS_CONNS0'
print client "unknown"                  ;== 11 7
print client "role"                     ;== 3 1 3
print client "second-begin"             ;== 3 5 1 [6, 6, 6, 6, 3]
print client "post"                     ;== POST "a=1" 10 "hello body" 1934233 later [6, 3] 0
print client "big"                      ;== 70028 True 0 3
; A web server that hangs up mid-request ends that request; the next is served.
print client "hangup"                   ;== GET "after" 0 "" 0 none
print client "abort"                    ;== [(3, 0)]
print client "hangup"                   ;== GET "after" 0 "" 0 none
; Records of another request id are ignored; without a begin record the
; connection just ends.
print client "other-id"                 ;== GET "mine" 4 "body" 14436225 none [1] [(0, 0)]
print client "no-begin"                 ;== []
; Bounds: a request past them is answered with a status that says so and
; ends with END_REQUEST (status 1), the reason logged on the error stream;
; a name sent again and again is no new name; a large body read as it
; comes is within them.
print client "many-names"               ;== [7, 6, 6, 3] [(1, 0)] Status: 431 Request Header Fields Too Large | FastCGI request refused: More than 1000 parameter names
print client "repeated-names"           ;== GET none 0 "" 0 19999 [(0, 0)]
print client "params-size"              ;== [7, 6, 6, 3] [(1, 0)] Status: 431 Request Header Fields Too Large | FastCGI request refused: Parameters over 1 MB
print client "stdin-first"              ;== [7, 6, 6, 3] [(1, 0)] Status: 413 Content Too Large | FastCGI request refused: Unread input over 1 MB
; A script that fails is answered 500 when it sent nothing yet, and its
; error goes to the error stream; the next request is served.
print client "fail"                     ;== [7, 6, 6, 3] [(0, 0)] Status: 500 Internal Server Error | ** Math Error: Attempt to divide by zero
print client "fail-late"                ;== [6, 7, 6, 3] [(0, 0)] Content-Type: text/plain | ** Script Error: Invalid argument: x
print client "hangup"                   ;== GET "after" 0 "" 0 none
print client "stdin-big"                ;== ['POST', 'none', '2000000'] [(0, 0)]
print client "hangup"                   ;== GET "after" 0 "" 0 none
; A record shorter than its length, or one that stalls half sent, ends
; with the hang-up; the responder serves the next request.
print client "short"                    ;== GET "after" 0 "" 0 none
print client "slow"                     ;== GET "after" 0 "" 0 none

; A second responder, written as a loop over wait.
sh rejoin ["timeout 120 " to-local-file system/options/boot " -qs "
    to-local-file here/data/fcgi_wait_responder.r " " to-local-file home/wait.port " > wait-responder.log 2>&1 & echo $! > wait-responder.pid"]
wport: port-after home/wait.port none

; nginx in front, with real HTTP requests; /w/ goes to the waiting responder.
hport: first start-nginx/connections home 120 ["@H@"] ["@F@" fport "@W@" wport] {
  server {
    listen 127.0.0.1:@H@;
    location / {
      include /etc/nginx/fastcgi_params;
      fastcgi_pass 127.0.0.1:@F@;
    }
    location /w/ {
      include /etc/nginx/fastcgi_params;
      fastcgi_pass 127.0.0.1:@W@;
    }
  }
} 256
url: rejoin ["http://127.0.0.1:" hport "/x"]
curl: func [args /local out] [
    out: make string! 100
    call/wait/output rejoin ["curl -sS " args] out
    trim/tail out
]
print curl rejoin [url "?q=1"]                                  ;== GET "q=1" 0 "" 0 none
print curl rejoin ["-H 'X-Test: yes' --data-binary 'hello=world' " url]  ;== POST "" 11 "hello=world" 3324059 yes
print first parse/all read rejoin [to-url url "?via=tovra"] "^M^/"                     ;== GET "via=tovra" 0 "" 0 none
; A 200 kB body, and 40 requests at once.
write home/big.txt head insert/dup make string! 200000 "y" 200000
print curl rejoin ["--data-binary @" d "/big.txt " url]         ;== POST "" 200000 "yyyyyyyyyyyyyyyyyyyy" 3005242 none
print curl rejoin ["-w '%{http_code}\n' --parallel --parallel-max 40 "
    rejoin collect [loop 40 [keep "-o /dev/null " keep url keep " "]] " | sort | uniq -c | awk '{print $1, $2}'"]  ;== 40 200
; A request given up by the client (nginx hangs up on the responder), then
; the next one is answered.
print curl rejoin ["-m 0.5 -o /dev/null -w '%{http_code}' " url "?slow"]  ;== 000
print curl rejoin [url "?next"]                                 ;== GET "next" 0 "" 0 none
; A failing script: 500 and a short body for the client, the error in
; nginx's log.
print replace/all curl rejoin ["-w ' %{http_code}' " url "?fail"] newline ""  ;== 500 Internal Server Error 500
print found? find read home/error.log "FastCGI sent in stderr: ^"** Math Error: Attempt to divide by zero"  ;== true

; The waiting responder: each request and its body taken as wait says.
wurl: rejoin ["http://127.0.0.1:" hport "/w/x"]
print curl rejoin [wurl "?q=1"]                              ;== waited GET "q=1" 0 0
print curl rejoin ["--data-binary 'hello=world' " wurl]     ;== waited POST "" 11 3324059
print curl rejoin ["--data-binary @" d "/big.txt " wurl]     ;== waited POST "" 200000 3005242
print curl rejoin ["-w '%{http_code}\n' --parallel --parallel-max 20 "
    rejoin collect [loop 20 [keep "-o /dev/null " keep wurl keep " "]] " | sort | uniq -c | awk '{print $1, $2}'"]  ;== 20 200
; A request it refuses (sent straight to it) gives the script the reason,
; and the loop goes on.
call/wait/shell rejoin ["/usr/bin/python3 " to-local-file here/fcgi_client.py " " wport " many-names > /dev/null"]
print curl rejoin [wurl "?quit"]                             ;== waited GET "quit" 0 0
loop 200 [if find read home/wait-responder.log "done" [break] wait 0.05]
log: parse/all read home/wait-responder.log "^/"
print length? log                                           ;== 27
print mold copy/part log 4                                  ;== ["listening" "query q=1" "query " "query "]
print pick log 25                                           ;== [bad-bad "More than 1000 parameter names"]
print last log                                              ;== done
sh "kill $(cat nginx.pid) $(cat responder.pid); kill $(cat wait-responder.pid) 2>/dev/null; true"
