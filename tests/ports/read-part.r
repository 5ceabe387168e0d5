Tovra [Title: "read/part reads no more than it was asked for"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %rp
change-dir %rp/

; Devices, /proc files and FIFOs report a size of 0: /part reads what it
; asks for and returns, where reading them whole would never end.
t: now/precise
show-flat read/binary/part %/dev/zero 4  ;== #{00000000}
print length? read/binary/part %/dev/urandom 16  ;== 16
print length? read/part %/dev/urandom 16  ;== 16
show-flat read/part %/dev/zero 3  ;== "^@^@^@"
show-flat read/binary/part %/dev/zero 0  ;== #{}
print length? read/lines/part %/dev/urandom 2  ;== 2
show-flat read/part %/proc/self/status 5  ;== "Name:"
print (difference now/precise t) < 0:0:5  ;== true

; A FIFO whose writer keeps it open: the bytes asked for are had at once.
call/wait "mkfifo fifo"
call "exec sh -c '(printf abcdefgh; sleep 3) > fifo' </dev/null >/dev/null 2>&1"
show-flat read/binary/part %fifo 4  ;== #{61626364}
; A FIFO cannot be positioned: /skip reads the bytes it skips and drops them.
call/wait "mkfifo fifo3"
call "exec sh -c '(printf abcdefgh; sleep 3) > fifo3' </dev/null >/dev/null 2>&1"
show-flat read/skip/part %fifo3 3 2  ;== "de"
show-flat read/binary/skip/part %/dev/zero 100000 3  ;== #{000000}
; Lines split at a terminator of its own: no more than the lines asked for.
call/wait "mkfifo fifo2"
call "exec sh -c '(printf aXYbXYcXYd; sleep 3) > fifo2' </dev/null >/dev/null 2>&1"
t: now/precise
show-flat read/lines/with/part %fifo2 "XY" 2  ;== ["a" "b"]
print (difference now/precise t) < 0:0:2  ;== true
t: now/precise
print length? read/lines/with/part %/dev/urandom "a" 3  ;== 3
show-flat read/lines/with/part %/proc/self/status ":" 1  ;== ["Name"]
show-flat read/lines/with/part %/proc/self/status ":" 0  ;== []
print (difference now/precise t) < 0:0:5  ;== true

; Text counts characters after the line ends are converted, however the
; CR LF pairs fall, and /with counts its terminator as one character.
write/binary %crlf.txt #{610D0A620D0A630D0A64}
show-flat read/part %crlf.txt 2  ;== "a^/"
show-flat read/part %crlf.txt 3  ;== "a^/b"
show-flat read/part %crlf.txt 4  ;== "a^/b^/"
show-flat read/part %crlf.txt 100  ;== {a\nb\nc\nd}
show-flat read/lines/part %crlf.txt 2  ;== ["a" "b"]
write %with.txt "aXYbXYc"
show-flat read/with/part %with.txt "XY" 2  ;== "a^/"
show-flat read/with/part %with.txt "XY" 3  ;== "a^/b"
show-flat read/with/part %with.txt "XY" 20  ;== "a^/b^/c"
show-flat read/lines/with/part %with.txt "XY" 2  ;== ["a" "b"]
show-flat read/lines/with/part %with.txt "XY" 9  ;== ["a" "b" "c"]
show-flat read/skip/part %with.txt 1 2  ;== "XY"

; The first bytes of a sparse file over 2 GiB, which is too large to read
; whole.
call/wait "truncate -s 3000000000 huge.bin"
show-flat read/binary/part %huge.bin 4  ;== #{00000000}
show-flat read/part %huge.bin 2  ;== "^@^@"
print length? read/lines/part %huge.bin 0  ;== 0
print error-of [read/binary %huge.bin]  ;== script/out-of-range
delete %huge.bin

; Read whole, a source that never ends stops at the same bound as text,
; binary or lines: a line that never ends is no reason to go on.  The
; four take a small multiple of a bounded read of a quarter of that bound,
; timed here on this machine as it is now: a fixed limit failed on a
; loaded one.
t: now/precise
read/binary/part %/dev/zero 268435456
yardstick: difference now/precise t
recycle
t: now/precise
foreach code [
    [read %/dev/zero]
    [read/binary %/dev/zero]
    [read/lines %/dev/zero]
    [read/lines/part %/dev/zero 1]
] [print error-of code]
;== script/past-end
;== script/past-end
;== script/past-end
;== script/past-end
print (difference now/precise t) < (yardstick * 80 * slowdown + 0:0:10)  ;== true
