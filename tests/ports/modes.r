Tovra [Title: "Port modes, file modes and script schemes"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %m
change-dir %m/
write %f.txt "data"
write %.hid ""

; Generic modes every port answers.
p: open/direct %f.txt
print mold get-modes p [read write binary lines no-wait direct]  ;== [read: true write: true binary: false lines: false no-wait: false direct: true]
print mold get-modes p 'port-modes  ;== [read write binary lines no-wait direct]
set-modes p [lines: true]
print get-modes p 'lines  ;== true
set-modes p [lines: false]
print [get-modes p 'lines get-modes p 'binary]  ;== false true
set-modes p [lines: true]
set-modes p [binary: true]
print [get-modes p 'lines get-modes p 'binary]  ;== false true
set-modes p [no-wait: binary: false]
print [get-modes p 'no-wait get-modes p 'binary]  ;== false false
set-modes p [no-wait: (1 = 1)]
print get-modes p 'no-wait  ;== true
print error-of [set-modes p [read: true]] ;== script/invalid-arg
print error-of [set-modes p [direct: false]] ;== script/invalid-arg
print error-of [set-modes p [binary: 1]] ;== script/invalid-arg
print error-of [set-modes p [binary:]] ;== script/past-end
print error-of [set-modes p [binary true]] ;== script/invalid-arg
print error-of [get-modes p [binary 1]] ;== script/invalid-arg
print mold get-modes p [binary: lines:]  ;== [binary: false]
close p
p: open/seek %f.txt
print mold get-modes p [read write binary]  ;== [read: true write: true binary: true]
close p

; File modes.
print get-modes %f.txt 'owner-write  ;== true
print equal? get-modes %f.txt 'full-path join what-dir %f.txt  ;== true
print mold get-modes %f.txt 'file-modes  ;== [creation-date access-date modification-date owner-write archived hidden system]
print mold get-modes %f.txt 'forks  ;== ["data"]
print date? get-modes %f.txt 'modification-date  ;== true
print [get-modes %f.txt 'hidden get-modes %.hid 'hidden get-modes %f.txt 'archived]  ;== false true false
set-modes %f.txt [owner-write: false]
print get-modes %f.txt 'owner-write  ;== false
set-modes %f.txt [owner-write: true]
print get-modes %f.txt 'owner-write  ;== true
set-modes %f.txt [modification-date: 1-Jan-2001/10:00 access-date: 2-Feb-2002/12:00]
print (get-modes %f.txt 'modification-date) = 1-Jan-2001/10:00  ;== true
print (get-modes %f.txt 'access-date) = 2-Feb-2002/12:00  ;== true
print (modified? %f.txt) = 1-Jan-2001/10:00  ;== true
print error-of [set-modes %f.txt [full-path: %/x]] ;== script/invalid-arg
print error-of [set-modes %f.txt [modification-date: "today"]] ;== script/invalid-arg
print error-of [set-modes %f.txt [owner-write: 1]] ;== script/invalid-arg
print error-of [get-modes %f.txt 'colour] ;== script/invalid-arg
print error-of [get-modes %none.txt 'owner-write] ;== access/cannot-open
print mold read %f.txt  ;== "data"

; /allow: read-only unless write is named; modes change only after a
; successful open.
close open/new/allow %ro.txt [read]
print get-modes %ro.txt 'owner-write  ;== false
close open/new/allow %rw.txt [read write]
print get-modes %rw.txt 'owner-write  ;== true
print error-of [open/allow/new %nodir/x.txt [read]] ;== access/cannot-open
print exists? %nodir/x.txt  ;== false
make-dir %adir
print error-of [open/allow %adir [read]] ;== access/cannot-open
print get-modes %adir 'owner-write  ;== true
