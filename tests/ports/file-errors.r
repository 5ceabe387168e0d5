Tovra [Title: "File errors: nothing is lost"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %err
change-dir %err/
; Missing files.
print error-of [read %missing.txt] ;== access/cannot-open
print error-of [open/read %missing.txt] ;== access/cannot-open
print error-of [load %missing.r] ;== access/cannot-open
print error-of [do %missing.r] ;== access/cannot-open
e: disarm try [read %missing.txt]
print equal? e/arg1 join what-dir %missing.txt  ;== true
print exists? %missing.txt  ;== false

; Permission denied (the kernel refuses these even to root), and a
; directory that does not exist.
print error-of [read %/proc/1/mem] ;== access/cannot-open
print error-of [write %/proc/1/mem "x"] ;== access/cannot-open
print error-of [write %no/such/dir/f.txt "x"] ;== access/cannot-open

; A read that fails is an error with the path, never the end of the file:
; /proc/self/mem opens but refuses to read at its start.
fds: length? read %/proc/self/fd/
print error-of [read/binary %/proc/self/mem] ;== access/read-error
print error-of [read %/proc/self/mem] ;== access/read-error
print error-of [read/lines %/proc/self/mem] ;== access/read-error
print error-of [load %/proc/self/mem] ;== access/read-error
print (get in disarm try [read %/proc/self/mem] 'arg1) = %/proc/self/mem  ;== true
p: open/direct/binary %/proc/self/mem
print error-of [copy/part p 4] ;== access/read-error
close p
print 0 < length? read %/proc/self/status  ;== true
print fds = length? read %/proc/self/fd/  ;== true

; A directory opened as a file is refused, never read.
make-dir %adir
print error-of [read %adir] ;== access/cannot-open
print error-of [open %adir] ;== access/cannot-open
print error-of [write %adir "x"] ;== access/cannot-open
print error-of [load %adir] ;== access/cannot-open
print dir? %adir  ;== true
print error-of [write %adir/ "x"] ;== access/cannot-open
print error-of [save %adir/ [x]] ;== access/cannot-open
print mold read %adir/  ;== []

; Disk full (the platform's fault-injection hook): the write error is
; raised and the old content stays.
write %keep.txt "old content"
set-env "TOVRA_FAIL_WRITE_AFTER" "4"
print error-of [write %keep.txt "a new and longer content"] ;== access/write-error
print mold read %keep.txt  ;== "old content"
print error-of [save %keep.txt [a b c d e f]] ;== access/write-error
print mold read %keep.txt  ;== "old content"
print error-of [write/lines %keep.txt ["aaaa" "bbbb"]] ;== access/write-error
print mold read %keep.txt  ;== "old content"
p: open %keep.txt
insert p "more and more text"
print error-of [update p] ;== access/write-error
print error-of [close p] ;== access/write-error
print mold read %keep.txt  ;== "old content"
set-env "TOVRA_FAIL_WRITE_AFTER" "6"
p: open/direct/new/write %stream.txt
print error-of [insert p "0123456789"] ;== access/write-error
close p
set-env "TOVRA_FAIL_WRITE_AFTER" ""
; A stream port writes in place: what was written before the failure stays.
print mold read %stream.txt  ;== "012345"
print mold read %keep.txt  ;== "old content"
print mold sort read %./  ;== [%adir/ %keep.txt %stream.txt]

; After the failure is gone the same writes succeed.
write %keep.txt "new"
print mold read %keep.txt  ;== "new"

; A failed write in the middle of write/lines: an error in the data.
print error-of [write/lines %keep.txt ["ok" 42]] ;== script/block-lines
print mold read %keep.txt  ;== "new"

; Refinements that cannot go together, and bad /allow and /mode blocks.
foreach [blk name] [
    [open/binary/lines %keep.txt] binary
    [open/binary/with %keep.txt "x"] binary
    [open/direct/seek %keep.txt] direct
    [read/binary/string %keep.txt] binary
    [open/seek/lines %keep.txt] seek
] [
    e: disarm try blk
    prin [e/id e/arg1 = name ""]
]
print ""  ;== bad-refine true bad-refine true bad-refine true bad-refine true bad-refine true 
print error-of [open/allow %keep.txt [read fly]] ;== script/invalid-arg
print error-of [open/allow %keep.txt ["read"]] ;== script/invalid-arg
print error-of [read/mode %keep.txt [seek]] ;== script/invalid-arg
print mold read/mode %keep.txt [binary]  ;== #{6E6577}
print error-of [read-io open/direct %keep.txt make string! 10 -1] ;== script/invalid-arg

; Ports that are closed refuse actions; closing twice is harmless.
p: open %keep.txt
close p
print error-of [copy p] ;== access/not-open
print error-of [insert p "x"] ;== access/not-open
print error? try [close p]  ;== false
print mold read %keep.txt  ;== "new"
