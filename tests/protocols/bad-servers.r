Tovra [Title: "Every protocol against a server that sends garbage and one that never answers"]
python: "/usr/bin/python3"
if not exists? to-tovra-file python [quit/return 77]
home: get-env "HOME"
call/wait/shell rejoin [python " " to-local-file join system/script/path %bad_peer.py " "
    home "/bad.port >/dev/null 2>&1 </dev/null & echo $! > " home "/bad.pid"]
loop 400 [if exists? to-tovra-file join home "/bad.port" [break] wait 0.05]
set [garbage silent] parse read to-tovra-file join home "/bad.port" none

; What opening gives: the error code of a timeout, 'refused for the
; scheme's own "Server error:", else the error text.
try-it: func [scheme n timeout /local p e] [
    p: make port! compose [scheme: (to-lit-word scheme) host: "127.0.0.1" port-id: (to-integer n)
        user: "tovra" pass: "secret" timeout: (timeout)]
    either error? set/any 'e try [close open p none] [
        e: disarm e
        case [
            e/code = 512 [512]
            find/match form e/arg1 reform ["Server error:" scheme] ['refused]
            true [e/arg1]
        ]
    ] ['opened]
]
foreach scheme [smtp esmtp pop imap nntp ftp] [
    print [scheme try-it scheme garbage 5 try-it scheme silent 1]
]
;== smtp refused 512
;== esmtp refused 512
;== pop refused 512
;== imap refused 512
;== nntp refused 512
;== ftp refused 512
; http takes an answer that is not HTTP as the body; a silent server times out.
print mold read/binary rejoin [http://127.0.0.1: garbage "/"]   ;== #{00FF1367617262616765207F20686572650D0A6D6F7265206A756E6B0D0A}
p: make port! rejoin [http://127.0.0.1: silent "/"]
p/timeout: 1
print get in disarm try [open p] 'code                          ;== 512

call/wait/shell rejoin ["kill $(cat " home "/bad.pid)"]
