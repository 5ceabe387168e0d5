Tovra [Title: "smtp, esmtp and pop against aiosmtpd and dovecot on loopback"]
home: get-env "HOME"
dir: join home "/peers"
code: call/wait/shell rejoin ["mkdir -p " dir " && sh " to-local-file join system/script/path %mail_peers.sh " " dir]
if code = 77 [quit/return 77]
ports: parse read to-tovra-file join dir "/ports" none
smtp-port: to-integer ports/1
pop-url: rejoin [pop://tovra:secret@127.0.0.1: ports/2]

system/user/email: tovra@test.example
system/user/name: "Tovra Test"
system/schemes/esmtp/host: "127.0.0.1"
system/schemes/esmtp/port-id: smtp-port

; send with an attachment given as data and a line that starts with a dot.
send/attach/subject tovra@test.example "first line^/.dotted^/last" [[%notes.txt "attached text"]] "With attachment"
; smtp: each write a command, DATA a message.
p: open rejoin [smtp://127.0.0.1: smtp-port]
insert p "MAIL FROM: <a@test.example>"
insert p "RCPT TO: <tovra@test.example>"
insert p "DATA^/Subject: plain^/^/..two dots"
close p

; The mailbox as a series of messages; delivery may take a moment.
loop 100 [p: open pop-url if 2 <= length? p [break] close p wait 0.05]
print length? p                                                  ;== 2
msgs: copy p
m: import-email first msgs
print [m/subject m/from/1 m/to/1]                                ;== With attachment tovra@test.example tovra@test.example
print found? find m/content "^/.dotted^/"                        ;== true
print found? find first msgs {Content-Type: multipart/mixed; boundary="--__TOVRA--}  ;== true
print found? find first msgs "Content-Disposition: attachment; filename=^"notes.txt^""  ;== true
print found? find first msgs enbase "attached text"              ;== true
m: import-email second msgs
print m/subject                                                  ;== plain
; smtp doubles a leading dot on the wire, the server takes it off again.
print mold first parse/all m/content "^/"                        ;== "..two dots"
print (pick p 2) = second msgs                                   ;== true
remove p
close p
p: open pop-url
print length? p                                                  ;== 1
close p

; A wrong password, and an unknown server reply.
print found? find err-of [open rejoin [pop://tovra:wrong@127.0.0.1: ports/2]] "Server error: pop -ERR"  ;== true

call/wait/shell rejoin ["kill $(cat " dir "/pids)"]
