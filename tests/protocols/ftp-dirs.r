Tovra [Title: "ftp listings, directory commands, REST, active and passive mode against pyftpdlib"]
python: "/usr/bin/python3"
if any [not exists? to-tovra-file python 0 <> call/wait rejoin [python " -c 'import pyftpdlib'"]] [quit/return 77]
home: to-tovra-file join get-env "HOME" "/"
make-dir home/root
make-dir home/root/sub
write home/root/a.txt "hello ftp"
write home/root/%"with space.txt" "spaced"
write home/root/digits.txt "0123456789"
; The server logs every command it gets.
call/wait/shell rejoin ["cd " to-local-file home " && (timeout 120 " python " -m pyftpdlib -D -i 127.0.0.1 -p 0"
    " -d root -u tovra -P secret -w > ftp.log 2>&1 & echo $! > ftp.pid)"]
; It listens on a port of its own choosing, which it logs.
n: port-after home/ftp.log "starting FTP server on 127.0.0.1:"
base: rejoin [ftp://tovra:secret@127.0.0.1: n "/"]
sent: func [cmd /local out] [
    out: copy []
    foreach line parse/all read home/ftp.log "^/" [
        if all [line: find/tail line "<- " find/match line cmd] [append out cmd]
    ]
    length? out
]

; A directory reads as its names, directories with a trailing slash.
print mold sort read base                                       ;== [%a.txt %digits.txt %sub/ %with%20space.txt]
print mold read join base "sub/"                                ;== []
print [dir? join base "sub/" dir? join base "a.txt" exists? join base "a.txt" exists? join base "none.txt"]  ;== true false true false
print size? join base "digits.txt"                              ;== 10
d: modified? join base "a.txt"
print d/year = now/year                                         ;== true

; Listing lines of the usual forms.
h: system/schemes/ftp/handler
foreach line [
    "drwxr-xr-x   2 u g 4096 Jan 02 2020 old dir"
    "-rw-r--r--   1 u g 12 Jan 02 2020 a file.txt"
    "lrwxrwxrwx   1 u g 7 Mar 05 2021 link -> target"
    "12-13-26  04:19AM       <DIR>          Docs"
    "12-13-26  04:19AM                  120 r.txt"
    "bare-name.txt"
    "."
] [print mold h/parse-entry line]
;== [%old%20dir/ 4096 2-Jan-2020]
;== [%a%20file.txt 12 2-Jan-2020]
;== [%link 7 5-Mar-2021]
;== [%Docs/ none none]
;== [%r.txt 120 none]
;== [%bare-name.txt none none]
;== none

; make-dir, rename, delete of files and directories.
make-dir join base "new/"
print exists? home/root/new                                    ;== true
write join base "new/f.txt" "in new"
print mold read join base "new/"                                ;== [%f.txt]
rename join base "new/f.txt" %g.txt
print mold read join base "new/"                                ;== [%g.txt]
print read home/root/new/g.txt                                  ;== in new
delete join base "new/g.txt"
delete join base "new/"
print exists? home/root/new                                    ;== false
print found? find err-of [delete join base "nothing.txt"] "nothing.txt"  ;== true

; A line break decoded from the URL cannot smuggle in a second command.
print found? find err-of [read join base "a.txt%0D%0ADELE%20a.txt"] "Invalid command for ftp"  ;== true
print found? find err-of [read rejoin [ftp://tovra:secret%0AX@127.0.0.1: n "/a.txt"]] "Invalid command for ftp"  ;== true
print exists? home/root/a.txt                                   ;== true

; A read position restarts the transfer there (REST).
print read/skip join base "digits.txt" 4                        ;== 456789
print sent "REST"                                               ;== 1

; Active by default; passive when the port or the scheme asks for it.
p: sent "PASV"
print read join base "a.txt"                                    ;== hello ftp
print [(sent "PORT") > 0 p = sent "PASV"]                       ;== true true
system/schemes/ftp/passive: true
print read join base "with%20space.txt"                         ;== spaced
print p < sent "PASV"                                           ;== true
system/schemes/ftp/passive: none

; Through a SOCKS proxy both connections go through it, the data one
; always passive.
call/wait/shell rejoin [python " " to-local-file join system/script/path %proxy_peer.py " "
    to-local-file home "proxy.port " to-local-file home "proxy.log >/dev/null 2>&1 </dev/null & echo $! > " to-local-file home "proxy.pid"]
loop 400 [if exists? home/proxy.port [break] wait 0.05]
px: system/schemes/ftp/proxy
px/host: "127.0.0.1" px/port-id: to-integer first parse read home/proxy.port none px/type: 'socks5
p: sent "PASV"
print read join base "a.txt"                                    ;== hello ftp
print p + 1 = sent "PASV"                                       ;== true
print length? parse/all read home/proxy.log "^/"                ;== 2
px/host: px/port-id: px/type: none

; Command connections are kept and used again (after a CWD home) by the
; next port to the same host and user; another host gets a new one.
u: sent "USER"  c: sent "CWD"
read join base "a.txt"
read join base "digits.txt"
print [(sent "USER") - u (sent "CWD") - c]                      ;== 0 2
read rejoin [ftp://tovra:secret@localhost: n "/a.txt"]
print (sent "USER") - u                                         ;== 1
; A transfer that fails leaves its connection out of the cache.
u: sent "USER"
error? try [read join base "missing.txt"]
read join base "a.txt"
read join base "a.txt"
print (sent "USER") - u                                         ;== 1

; A server that answers garbage, one that never answers.
call/wait/shell rejoin [python " " to-local-file join system/script/path %bad_peer.py " "
    to-local-file home "bad.port >/dev/null 2>&1 </dev/null & echo $! > " to-local-file home "bad.pid"]
loop 400 [if exists? home/bad.port [break] wait 0.05]
bad: parse read home/bad.port none
print found? find/match err-of [read rejoin [ftp://127.0.0.1: bad/1 "/x"]] "Server error: ftp"  ;== true
p: make port! rejoin [ftp://127.0.0.1: bad/2 "/x"]
p/timeout: 1
print get in disarm try [open p] 'code                          ;== 512

call/wait/shell rejoin ["kill $(cat " to-local-file home "ftp.pid) $(cat " to-local-file home "bad.pid) $(cat " to-local-file home "proxy.pid)"]
