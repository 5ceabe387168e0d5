Tovra [Title: "secure: every way to a program, a library, the network, a file or the environment passes its level"]

; The fixtures are made while everything is allowed: a shared object whose
; constructor leaves a mark when anything loads it, a browser command that
; leaves another when it runs, a pty master as the first serial device.
home: dirize to-tovra-file get-env "HOME"
local-home: to-local-file home
write home/mark.c rejoin [
    {#include <fcntl.h>^/#include <unistd.h>^/}
    {__attribute__((constructor)) static void mark(void) ^{ close(open("} local-home
    {loaded", O_CREAT | O_WRONLY, 0600)); ^}^/}
]
evil: home/evil.so
if 0 <> call/wait reduce ["cc" "-shared" "-fPIC" "-o" to-local-file evil to-local-file home/mark.c] [
    print "no C compiler" quit/return 77
]
set-browser-path rejoin ["/usr/bin/touch " local-home "pwned " local-home "%1"]
system/ports/serial: [%/dev/ptmx]
odbc-at: func [text] [open make port! [scheme: 'odbc target: text]]
marks: does [reduce [exists? home/loaded exists? home/pwned]]

; The network level alone: an ODBC connection naming a server, or going
; through a data source, is refused before any driver loads.
secure [net throw]
run-table "under net throw" [
    [odbc-at rejoin ["DRIVER=" to-local-file evil ";SERVER=127.0.0.1;PORT=1"]] [error access/security]
    [odbc-at rejoin ["Driver = {" to-local-file evil "}; Host=127.0.0.1"]] [error access/security]
    [odbc-at "DSN=somewhere"] [error access/security]
    [open odbc://somewhere] [error access/security]
    [read dns://localhost] [error access/security]
]
;== under net throw 5 cases

; Only the scratch directory may be read, to look for the marks.
do compose/deep [secure [file throw net throw shell throw library throw envr throw (home) [allow read]]]
run-table "under throw everywhere" [
    ; A program run by the browser command (shell).
    [browse "y"] [error access/security]
    [browse http://localhost/] [error access/security]
    [set-browser-path "touch pwned"] [error access/security]
    [set-browser-path none] [error access/security]
    ; A shared object loaded as an ODBC driver (library).
    [odbc-at rejoin ["DRIVER=" to-local-file evil ";DATABASE=" local-home "x.db"]] [error access/security]
    [odbc-at "DRIVER={SQLite3};DATABASE=x.db"] [error access/security]
    [odbc-at "DATABASE=x.db"] [error access/security]
    [make library! evil] [error access/security]
    ; Memory reached through struct pointers (library).
    [make struct! [p [char*]] none] [error access/security]
    ; The environment (envr).
    [get-env "HOME"] [error access/security]
    [get-env "%HOME%/x"] [error access/security]
    [list-env] [error access/security]
    ; Name lookups (net).
    [read dns://localhost] [error access/security]
    [read dns://127.0.0.1] [error access/security]
    ; What a file is, its size and date (file read).
    [exists? %/etc/shadow] [error access/security]
    [size? %/etc/shadow] [error access/security]
    [modified? %/etc/shadow] [error access/security]
    [info? %/etc/shadow] [error access/security]
    [dir? %/root/] [error access/security]
    [exists? %/root/] [error access/security]
    ; A serial device, opened for reading and writing (file).
    [open serial://port1/9600] [error access/security]
]
;== under throw everywhere 21 cases
show marks ;== [false false]

; Inside the directory a rule allows, the questions are answered.
show reduce [exists? home/mark.c dir? home exists? home/none-such size? home/none-such] ;== [true true false none]
