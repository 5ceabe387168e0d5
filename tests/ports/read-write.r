Tovra [Title: "Files: reading and writing text and binary"]
;; Works in a fresh directory under the test's private home.
change-dir dirize to-tovra-file get-env "HOME"
make-dir %rw
change-dir %rw/

; Text written keeps LF line ends; read turns CR LF, CR and LF CR into LF.
write %a.txt "one^/two^/"
show-flat read/binary %a.txt  ;== #{6F6E650A74776F0A}
write/binary %b.txt #{6F6E650D0A74776F0D74687265650A0D666F7572}
show-flat read %b.txt  ;== {one\ntwo\nthree\nfour}
show-flat read/lines %b.txt  ;== ["one" "two" "three" "four"]
show-flat read/string %b.txt  ;== {one\ntwo\nthree\nfour}
show-flat read/binary %b.txt  ;== #{6F6E650D0A74776F0D74687265650A0D666F7572}

; /lines on two lines ending in LF, on an empty file, and writing lines.
show-flat read/lines %a.txt  ;== ["one" "two"]
write %empty.txt ""
show-flat read/lines %empty.txt  ;== []
show-flat read %empty.txt  ;== ""
write/lines %l.txt ["x" "y" "z"]
show-flat read/binary %l.txt  ;== #{780A790A7A0A}
write/lines %l1.txt "single"
show-flat read %l1.txt  ;== "single^/"

; /part: bytes, or lines in lines mode.
show-flat read/part %b.txt 5  ;== "one^/t"
show-flat read/part/binary %b.txt 4  ;== #{6F6E650D}
show-flat read/part/lines %b.txt 2  ;== ["one" "two"]
show-flat read/part %a.txt 100  ;== "one^/two^/"

; /append adds at the end; write without it replaces the whole file.
write/append %a.txt "three"
show-flat read %a.txt  ;== "one^/two^/three"
write %a.txt "new"
show-flat read %a.txt  ;== "new"
write/append %fresh.txt "made by append"
show-flat read %fresh.txt  ;== "made by append"
write/part %p.txt "abcdef" 3
show-flat read %p.txt  ;== "abc"

; /skip: reading starts that many bytes in.
write %sk.txt "0123456789"
show-flat read/skip %sk.txt 4  ;== "456789"
show-flat read/skip/part %sk.txt 2 3  ;== "234"
show-flat read/skip %sk.txt 40  ;== ""
show-flat read/skip/direct %sk.txt 5  ;== "56789"
p: open/skip %sk.txt 8
show-flat copy p  ;== "89"
close p

; /with: a custom terminator, written for each LF and read back as LF.
write/with %w.txt "a^/b^/" "<>"
show-flat read/binary %w.txt  ;== #{613C3E623C3E}
show-flat read/with %w.txt "<>"  ;== "a^/b^/"
show-flat read/with/lines %w.txt "<>"  ;== ["a" "b"]
write/with %w2.txt "p^/q" #"|"
show-flat read/binary %w2.txt  ;== #{707C71}
write/lines/with %w3.txt ["1" "2"] "^M^/"
show-flat read/binary %w3.txt  ;== #{310D0A320D0A}

; /direct reads the same data without buffering; there CR LF, CR and LF are
; line ends, and LF CR is two of them.
show-flat read/direct %b.txt  ;== {one\ntwo\nthree\n\nfour}
show-flat read/direct/lines %b.txt  ;== ["one" "two" "three" "" "four"]
show-flat read/direct/binary %b.txt  ;== #{6F6E650D0A74776F0D74687265650A0D666F7572}
show-flat read/direct/part %b.txt 6  ;== "one^/tw"

; Binary data of every byte value survives a round trip.
bytes: make binary! 256
repeat i 256 [append bytes to char! i - 1]
write/binary %all.bin bytes
print equal? bytes read/binary %all.bin  ;== true
print length? read/binary %all.bin  ;== 256

; Values that are not text are formed; binary stays bytes.
write %v.txt [1 "two" three]
show-flat read %v.txt  ;== "1twothree"
write %n.txt 42
show-flat read %n.txt  ;== "42"

; /seek: random access through an open port.
write %s.txt "0123456789"
p: open/seek %s.txt
print mold copy/part skip p 3 4  ;== #{33343536}
print mold copy at p 9  ;== #{3839}
p: insert tail p "AB"
print length? head p  ;== 12
close p
show-flat read %s.txt  ;== "0123456789AB"
p: open/seek %s.txt
print mold pick p 2  ;== 49
close p

; save and load go through the same file layer.
save %data.r [x 1 "s"]
print equal? load %data.r [x 1 "s"]  ;== true
show-flat read %data.r  ;== {x 1 "s"}
write %prog.r "Tovra [] 1 + 2"
print do %prog.r  ;== 3
