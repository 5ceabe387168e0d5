Tovra [Title: "ftp data connections go only to and come only from the server"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
call/wait/shell rejoin [python " " to-local-file join system/script/path %ftp_data_peer.py " "
    home "/ftp.port " home "/ftp.log >/dev/null 2>&1 </dev/null & echo $! > " home "/ftp.pid"]
loop 400 [if exists? to-tovra-file join home "/ftp.port" [break] wait 0.05]
n: read to-tovra-file join home "/ftp.port"
url: func [user] [rejoin [ftp:// user ":x@127.0.0.1:" n "/f.txt"]]
events: does [any [attempt [read to-tovra-file join home "/ftp.log"] ""]]

; Passive: a 227 naming another host is taken for its port number only.
system/schemes/ftp/passive: true
print read url "elsewhere"                                      ;== real
wait 0.2
print found? find events "decoy"                                ;== false
; Numbers outside 0-255, port 0 and malformed lists are refused.
repeat i 5 [
    e: err-of [read url join "range-" i - 1]
    if not find/match e "Invalid port or id number string" [print ["range" i e]]
]
print "ranges checked"                                          ;== ranges checked

; Active: the data port listens on the control connection's own address
; and takes only the server's call; a caller from elsewhere is turned away.
system/schemes/ftp/passive: false
print read url "intruder"                                       ;== real
print found? find events "third-address-refused"                ;== true
print found? find events "third-address-accepted"               ;== false

; A data connection that stalls, or a 226 that never comes after the
; data, ends at the time-out (twice the time-out at most: the data, then
; the reply), not when the server lets go.
system/schemes/ftp/passive: true
system/schemes/ftp/timeout: 3
stalls: func [user /local t r] [
    t: now/precise
    r: outcome [read url user]
    reduce [r (difference now/precise t) < (0:00:15 * slowdown)]
]
run-table "stalled" [
    [stalls "stall"] [[error access/timeout] true]
    [stalls "mute"] [[error access/timeout] true]
]
;== stalled 2 cases

call/wait/shell rejoin ["kill $(cat " home "/ftp.pid)"]
