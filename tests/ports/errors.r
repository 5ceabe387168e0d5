Tovra [Title: "File errors: nothing is lost"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %err
change-dir %err/
; Missing files.
print id-of [read %missing.txt]  ;== cannot-open
print id-of [open/read %missing.txt]  ;== cannot-open
print id-of [load %missing.r]  ;== cannot-open
print id-of [do %missing.r]  ;== cannot-open
e: disarm try [read %missing.txt]
print equal? e/arg1 join what-dir %missing.txt  ;== true
print exists? %missing.txt  ;== false

; Permission denied (the kernel refuses these even to root), and a
; directory that does not exist.
print id-of [read %/proc/1/mem]  ;== cannot-open
print id-of [write %/proc/1/mem "x"]  ;== cannot-open
print id-of [write %no/such/dir/f.txt "x"]  ;== cannot-open

; A directory opened as a file is refused, never read.
make-dir %adir
print id-of [read %adir]  ;== cannot-open
print id-of [open %adir]  ;== cannot-open
print id-of [write %adir "x"]  ;== cannot-open
print id-of [load %adir]  ;== cannot-open
print dir? %adir  ;== true
print id-of [write %adir/ "x"]  ;== cannot-open
print id-of [save %adir/ [x]]  ;== cannot-open
print mold read %adir/  ;== []

; Disk full (the platform's fault-injection hook): the write error is
; raised and the old content stays.
write %keep.txt "old content"
set-env "TOVRA_FAIL_WRITE_AFTER" "4"
print id-of [write %keep.txt "a new and longer content"]  ;== write-error
print mold read %keep.txt  ;== "old content"
print id-of [save %keep.txt [a b c d e f]]  ;== write-error
print mold read %keep.txt  ;== "old content"
print id-of [write/lines %keep.txt ["aaaa" "bbbb"]]  ;== write-error
print mold read %keep.txt  ;== "old content"
p: open %keep.txt
insert p "more and more text"
print id-of [update p]  ;== write-error
print id-of [close p]  ;== write-error
print mold read %keep.txt  ;== "old content"
set-env "TOVRA_FAIL_WRITE_AFTER" "6"
p: open/direct/new/write %stream.txt
print id-of [insert p "0123456789"]  ;== write-error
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
print id-of [write/lines %keep.txt ["ok" 42]]  ;== block-lines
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
print id-of [open/allow %keep.txt [read fly]]  ;== invalid-arg
print id-of [open/allow %keep.txt ["read"]]  ;== invalid-arg
print id-of [read/mode %keep.txt [seek]]  ;== invalid-arg
print mold read/mode %keep.txt [binary]  ;== #{6E6577}
print id-of [read-io open/direct %keep.txt make string! 10 -1]  ;== invalid-arg

; Ports that are closed refuse actions; closing twice is harmless.
p: open %keep.txt
close p
print id-of [copy p]  ;== not-open
print id-of [insert p "x"]  ;== not-open
print error? try [close p]  ;== false
print mold read %keep.txt  ;== "new"
