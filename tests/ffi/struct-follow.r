Tovra [Title: "Structs: a pointer field set from a value follows it when its memory moves"]

; A char* or struct* field holds the address of a value's memory, and
; growing the value moves that memory.  The field takes the value's new
; address at every read, write and call, so nothing reads or writes the
; place the collector freed.

ptrs: [c [char] p [char*] q [struct* [a [int] b [int]]] n [int]]
pair: [a [int] b [int]]
nest: [p [struct* [a [int] b [int]]]]
all-same: func [blk text] [foreach v blk [if v <> text [return false]] true]

run-table "fields after their value grew" [
    ; A text that grows far past its first place.
    [s: make struct! [p [char*]] none t: head insert/dup copy "" "a" 2000000 s/p: t
     insert/dup tail t "b" 20000000 recycle reduce [length? s/p last s/p]] [22000000 #"b"]
    [t: copy "ab" s: make struct! [p [char*]] reduce [t] loop 12 [append t copy t] recycle
     reduce [length? s/p copy/part s/p 4]] [8192 "abab"]
    ; Writes through a struct* field land in the binary the nested struct
    ; stands on, wherever it has moved, and nowhere else.
    [b: copy #{0102030405060708} inner: make struct! pair b st: make struct! nest none
     st/p: inner insert/dup tail b #{00} 100 recycle keep: copy []
     loop 2000 [append keep copy "abcdefgh"] n: st/p n/a: -1 n/b: -1
     reduce [copy/part b 8 all-same keep "abcdefgh"]] [#{FFFFFFFFFFFFFFFF} true]
    ; The bytes show the new address: two fields following the same
    ; struct, one set before the move and one after, hold the same one.
    [b: copy #{0102030405060708} inner: make struct! pair b
     x: make struct! nest none x/p: inner insert/dup tail b #{00} 4000
     y: make struct! nest none y/p: inner equal? third x third y] true
    [t: copy "abc" s: make struct! [p [char*]] reduce [t] insert/dup tail t "x" 50000 clear skip t 3
     recycle loop 1000 [copy "zzzz"] mold s] {make struct! [p [char*]] ["abc"]}
    ; A nested struct given as a block is the struct's own and never moves.
    [s: make struct! nest [[1 2]] recycle second s] [1 2]
]
;== fields after their value grew 6 cases

; Bytes written by other hands end the following: the field then keeps
; what was written, and the value growing later changes nothing.
run-table "fields written through their bytes" [
    [t: copy "abc" s: make struct! [p [char*]] reduce [t] change third s #{0000000000000000}
     insert/dup tail t "x" 10000 recycle reduce [s/p mold s]] [none {make struct! [p [char*]] [none]}]
    [b: copy #{0102030405060708} inner: make struct! pair b st: make struct! nest none
     st/p: inner change third st #{0000000000000000} insert/dup tail b #{00} 4000 st/p] none
]
;== fields written through their bytes 2 cases

lib-file: get-env "TOVRA_FFI_TESTLIB"
if none? lib-file [print "no test library" quit/return 77]
lib: make library! to-tovra-file lib-file
dump: make routine! [n [int] p [struct!] return: [char*]] lib "dump"
fill: make routine! [n [int] p [struct!]] lib "fill"

; C reads what the fields follow now: a text and a nested struct's binary
; that grew after they were set.
run-table "C reads the moved values" [
    [t: copy "two" s: make struct! ptrs reduce [#"^A" t 3 4 5] insert/dup tail t "!" 100000 clear skip t 6
     recycle loop 1000 [copy "zzzz"] dump 7 s] "1 two!!! (3 4) 5"
    [b: copy #{0300000004000000} s: make struct! [tag [int] in [struct* [a [int] b [int]]] c [char]] none
     s/tag: 1 s/in: make struct! pair b s/c: #"^B" insert/dup tail b #{00} 5000 change b #{09}
     dump 3 s] "1 (9 4) 2"
    ; A nested struct over a binary cut shorter than itself is never
    ; handed to C.
    [b: copy #{0300000004000000} s: make struct! [tag [int] in [struct* [a [int] b [int]]] c [char]] none
     s/in: make struct! pair b clear skip b 4 dump 3 s] [error script/past-end]
]
;== C reads the moved values 3 cases

; A field C wrote keeps C's address: the text it was set from earlier
; growing changes nothing.
t: copy "mine"
s: make struct! ptrs reduce [#"^A" t none 0]
fill 7 s
insert/dup tail t "x" 100000
recycle
show s/p ;== "two"
show second s ;== [#"^A" "two" 3 4 5]
