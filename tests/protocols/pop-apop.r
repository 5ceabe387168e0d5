Tovra [Title: "pop: APOP never falls back to a clear-text password"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"

; Starts the peer; answers its port number and the path of its command log.
start-peer: func [name extra /local port-file log] [
    port-file: rejoin [home "/" name ".port"]
    log: rejoin [home "/" name ".log"]
    call/wait/shell rejoin [python " " to-local-file join system/script/path %pop_apop_peer.py
        " " port-file " " log " " extra " >/dev/null 2>&1 </dev/null & echo $! >> " home "/pids"]
    loop 400 [if exists? to-tovra-file port-file [break] wait 0.05]
    reduce [to-integer read to-tovra-file port-file to-tovra-file log]
]
commands: func [log] [either exists? log [parse read log none] [copy []]]
pop-port: func [n pass] [make port! compose [scheme: 'pop host: "127.0.0.1" port-id: (n)
    user: "tovra" pass: (pass) algorithm: 'apop timeout: 5]]

; The right digest logs in; the message is read with its dot unstuffed.
set [n log] start-peer "good" ""
p: open pop-port n "secret"
print length? p                                                 ;== 1
print mold pick p 1                                             ;== "A: b^/^/.^/"
close p
print mold commands log                                         ;== ["APOP" "STAT" "LIST" "RETR" "QUIT"]

; A refused APOP is an error; no USER or PASS follows it.
set [n log] start-peer "bad" ""
print mold find/match err-of [open pop-port n "wrong"] "Server error: pop -ERR"  ;== " permission denied"
wait 0.2
print mold commands log                                         ;== ["APOP"]

; A greeting without a timestamp cannot carry APOP: refused the same way.
set [n log] start-peer "nostamp" "nostamp"
print found? find err-of [open pop-port n "secret"] "no APOP timestamp"  ;== true
wait 0.2
print mold commands log                                         ;== []

; Without APOP asked for, USER and PASS as usual.
p: pop-port n "secret"
p/algorithm: none
open p
print length? p                                                 ;== 1
close p
print mold commands log                                         ;== ["USER" "PASS" "STAT" "LIST" "QUIT"]

call/wait/shell rejoin ["kill $(cat " home "/pids)"]
