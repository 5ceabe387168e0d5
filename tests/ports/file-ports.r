Tovra [Title: "File ports: series actions, buffering and write-back"]
change-dir dirize to-tovra-file get-env "HOME"
make-dir %fp
change-dir %fp/

; A buffered port reads everything at open and behaves as a series.
write %a.txt "abcdef"
p: open %a.txt
print [length? p index? p head? p tail? p]  ;== 6 1 true false
print [first p second p last p]  ;== a b f
print [mold pick p 0 mold pick p 6 mold pick p 7 mold pick p -1]  ;== none #"f" none none
print mold pick skip p 2 -1  ;== #"b"
print index? skip p 100  ;== 7
print index? at p 3  ;== 3
print index? next next p  ;== 3
print index? back head p  ;== 1
print index? tail p  ;== 7
print mold copy skip p 4  ;== "ef"
print mold copy/part p 2  ;== "ab"
print mold copy/part next p skip p 4  ;== "bcd"
print error? try [first tail p]  ;== true
print (get in disarm try [fifth skip p 2] 'id)  ;== past-end
print port? find p "cd"  ;== true
print index? find p "cd"  ;== 3
print mold select p #"b"  ;== #"c"
print mold find p "zz"  ;== none

; Edits change only the buffer until update or close.
insert p ">>"
print mold read %a.txt  ;== "abcdef"
update p
print mold read %a.txt  ;== ">>abcdef"
remove/part skip p 2 3
change skip p 2 "XY"
print mold copy p  ;== ">>XYf"
print length? p  ;== 5
close p
print mold read %a.txt  ;== ">>XYf"
print error? try [close p]  ;== false

; clear empties the rest from the position; the file is rewritten at close.
p: open %a.txt
clear skip p 3
close p
print mold read %a.txt  ;== ">>X"

; A port value left past a shrunk tail counts from its own index, where a
; series value would count from the tail.
write %b.txt "abcdef"
p: open %b.txt
q: skip p 5
clear skip p 2
print [index? q length? q tail? q index? back q index? next q index? skip q -1 index? at q 1]
;== 6 0 true 5 6 3 3
print [mold pick q -3 mold pick q 1 error? try [first q] error? try [last q] mold pick back back back q 1]
;== none none true true none
close p

; A closed port may be opened again; it reads the file afresh.
p: open %a.txt
print mold copy p  ;== ">>X"
close p
open p
print mold copy p  ;== ">>X"
close p

; Lines mode: the buffer is a block of lines.
write %l.txt "one^/two^/three^/"
p: open/lines %l.txt
print length? p  ;== 3
print mold pick p 2  ;== "two"
print mold copy/part next p 2  ;== ["two" "three"]
insert tail p "four"
remove p
close p
show-flat read %l.txt  ;== "two^/three^/four^/"

; With size set before open only that many bytes are read.
p: make port! %l.txt
p/size: 5
open p
print mold copy p  ;== "two^/t"
close p

; Direct ports read on demand: first at the tail still reads.
write %d.txt "xy^/z"
p: open/direct %d.txt
print mold first p  ;== #"x"
print mold first p  ;== #"y"
print mold copy p  ;== "^/z"
print mold copy p  ;== none
close p
p: open/direct/lines %d.txt
print mold first p  ;== "xy"
print mold first p  ;== "z"
print mold first p  ;== none
close p
p: open/direct/binary %d.txt
print mold first p  ;== 120
print mold copy/part p 2  ;== #{790A}
close p

; A direct port writes at once, piece by piece; a direct text read larger
; than the buffer goes on to the true end of the data.
big: head insert/dup copy "" "0123456789" 1000
write %big.txt big
p: make port! %big.txt
p/buffer-size: 16
open/direct p
print length? copy/part p 5000  ;== 5000
print length? copy p  ;== 5000
close p
p: open/direct/new/write %out.txt
insert p "abc"
insert p "def^/"
print mold read %out.txt  ;== "abcdef^/"
close p
print mold read %out.txt  ;== "abcdef^/"

; CR at the end of one unbuffered read and LF at the start of the next make one line end.
write/binary %cr.txt #{61620D0A6364}
p: make port! %cr.txt
p/buffer-size: 4
open/direct/lines p
print mold copy p  ;== ["ab" "cd"]
close p
p: make port! %cr.txt
open/direct p
buf: make string! 10
print read-io p buf 3  ;== 3
print read-io p buf 3  ;== 3
print mold buf  ;== "ab^M^/cd"
close p

; Text read in small pieces converts each line end once.
write/binary %pieces.txt #{61780D0A0D78790A0A7A0D}
p: make port! %pieces.txt
p/buffer-size: 3
open/direct p
s: copy ""
while [x: copy/part p 2] [append s x]
close p
show-flat s  ;== {ax\n\nxy\n\nz\n}
show-flat read/direct %pieces.txt  ;== {ax\n\nxy\n\nz\n}

; Line ends are written with the port's terminator, in buffer-size pieces.
p: make port! %crlf.txt
p/buffer-size: 3
open/direct/new/write/with p "^M^/"
insert p "a^/bc^/def"
close p
print mold read/binary %crlf.txt  ;== #{610D0A62630D0A646566}

; /seek ports: clear cuts the file at the position.
write %s.txt "0123456789"
p: open/seek %s.txt
clear skip p 4
close p
print mold read %s.txt  ;== "0123"
p: open/seek %s.txt
print (get in disarm try [insert p "x"] 'id)  ;== past-end
print (get in disarm try [remove p] 'id)  ;== bad-port-action
print (get in disarm try [find p "1"] 'id)  ;== bad-port-action
close p

; read-io and write-io on a direct port; write-io never goes past the data.
p: open/direct/new/write %io.txt
print write-io p "abcdef" 4  ;== 4
print write-io p "xyz" 100  ;== 3
close p
print mold read %io.txt  ;== "abcdxyz"
p: open/direct %io.txt
buf: make string! 2
print read-io p buf 100  ;== 7
print mold buf  ;== "abcdxyz"
print read-io p buf 10  ;== 0
print read-io p buf 0  ;== 0
close p
