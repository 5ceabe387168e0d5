Tovra [Title: "ftp against pyftpdlib on loopback"]
python: "/usr/bin/python3"
if any [not exists? to-tovra-file python 0 <> call/wait rejoin [python " -c 'import pyftpdlib'"]] [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
make-dir home/root
write home/root/a.txt "hello ftp"
call/wait/shell rejoin ["cd " to-local-file home " && (timeout 120 " python " -m pyftpdlib -i 127.0.0.1 -p 0"
    " -d root -u tovra -P secret -w > ftp.log 2>&1 & echo $! > ftp.pid)"]
; It listens on a port of its own choosing, which it logs.
n: port-after home/ftp.log "starting FTP server on 127.0.0.1:"
base: rejoin [ftp://tovra:secret@127.0.0.1: n "/"]

print read join base "a.txt"                                    ;== hello ftp
write join base "up.txt" "uploaded"
print read home/root/up.txt                                     ;== uploaded
b: head insert/dup make binary! 300000 #{00FF10} 100000
write/binary join base "b.bin" b
print (read/binary join base "b.bin") = b                       ;== true
print found? find err-of [read join base "missing.txt"] "Server error: ftp 550"  ;== true

call/wait/shell rejoin ["kill $(cat " to-local-file home "/ftp.pid)"]
