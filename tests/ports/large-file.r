Tovra [Title: "Files over 2 GiB and ports the collector or the exit closes"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %lg
change-dir %lg/
; A sparse 5 GiB file: its size is exact, and a whole read is refused rather
; than cut short; a direct read takes what it is asked for.
call/wait "truncate -s 5368709127 big.bin"
print size? %big.bin  ;== 5368709127.0
print (get in info? %big.bin 'size) = 5368709127.0  ;== true
print error-of [read %big.bin] ;== script/out-of-range
print error-of [read/lines %big.bin] ;== script/out-of-range
print error-of [open/seek %big.bin] ;== script/out-of-range
p: open/direct/binary %big.bin
print mold copy/part p 4  ;== #{00000000}
close p
delete %big.bin
print exists? %big.bin  ;== false

; A modified buffered port that nothing refers to is closed, and written
; back, by the collector.
write %gc.txt "abc"
p: open %gc.txt
insert tail p "-gc"
p: none
recycle
print mold read %gc.txt  ;== "abc-gc"

; Ports still open when a script ends are closed at exit: a modified buffer
; is written back, a stream is complete.
write %child.r {Tovra [] p: open %exit.txt insert tail p "-exit" q: open/direct/new/write %s.txt insert q "streamed"}
write %exit.txt "abc"
call/wait reform [to-local-file system/options/boot "-qws child.r"]
print mold read %exit.txt  ;== "abc-exit"
print mold read %s.txt  ;== "streamed"
