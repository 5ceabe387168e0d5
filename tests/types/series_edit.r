Tovra [Title: "Series insert, change, remove, clear, copy, make and to"]

; ---- insert ---------------------------------------------------------------
s: "abc" r: insert next s "xy" print [s index? r]          ;== axybc 4
s: "abc" insert tail s #"-" print s                        ;== abc-
s: "abc" insert next s 42 print s                          ;== a42bc
s: "abc" insert s [1 x "s"] print s                        ;== 1xsabc
s: "abc" insert/part s "xyz" 2 print s                     ;== xyabc
s: "abc" insert/dup s "-" 3 print s                        ;== ---abc
s: "abc" r: insert/dup next s "-" 0 print [s index? r]     ;== abc 2
s: "abc" insert/dup s "-" -4 print s                       ;== abc
b: #{} insert b "hi" insert tail b ["a" 1] print mold b    ;== #{68696131}
b: [a b] insert b [x y] print mold b                       ;== [x y a b]
b: [a b] insert/only next b [x y] print mold b             ;== [a [x y] b]
b: [a] insert/dup/only b [x] 2 print mold b                ;== [[x] [x] a]
; inserting a series into itself inserts its old contents
s: "abc" insert next s s print s                           ;== aabcbc
b: [1 2] insert/dup tail b b 2 print mold b                ;== [1 2 1 2 1 2]
; a /dup count that cannot fit is refused, not wrapped
print error-of [insert/dup "ab" "abcdefgh" 2147483647]     ;== script/no-memory
; one value at the tail of a block: the result's index, a block's
; elements spliced unless /only, a hash still indexed, a position past a
; cleared tail, and growth across many appends
b: [a] r: insert tail b 'x print [mold b index? r]        ;== [a x] 3
b: [a] insert tail b [x y] insert/only tail b [z] print mold b ;== [a x y [z]]
b: to paren! [a] insert tail b 1 print mold b              ;== (a 1)
h: make hash! [a 1] insert tail h [b 2] print select h 'b  ;== 2
b: [1 2 3] c: tail b clear b r: insert c 9 print [mold b index? r] ;== [9] 2
b: copy [] repeat i 5000 [append b i] print [length? b first b last b pick b 4097] ;== 5000 1 5000 4097

; ---- change ---------------------------------------------------------------
s: "abcde" r: change next s "XY" print [s index? r]        ;== aXYde 4
s: "abcde" change at s 5 "XYZ" print s                     ;== abcdXYZ
s: "abcde" change/part next s "X" 3 print s                ;== aXe
s: "abcde" change/part next s "XYZW" 1 print s             ;== aXYZWcde
s: "abcde" change/dup next s #"z" 3 print s                ;== azzze
b: [a b c] change/part b [x] 2 print mold b                ;== [x c]
b: [a b c] change/only/part b [x y] 3 print mold b         ;== [[x y]]
b: [a b c] change next b [x y z] print mold b              ;== [a x y z]

; ---- remove, clear --------------------------------------------------------
s: "abcde" remove s print s                                ;== bcde
s: "abcde" remove tail s print s                           ;== abcde
s: "abcde" remove/part next s 2 print s                    ;== ade
s: "abcde" remove/part at s 4 -2 print s                   ;== ade
s: "abcde" remove/part next s 99 print s                   ;== a
b: [1 2 3 4] r: remove/part next b at b 4 print [mold b index? r]   ;== [1 4] 2
s: "abcd" clear at s 3 print mold s                        ;== "ab"
b: [1 [2] 3] clear b print mold b                          ;== []

; ---- copy -------------------------------------------------------------------
s: "abcdef"
print mold reduce [copy at s 3 copy/part at s 3 2 copy/part at s 3 -2 copy/part at s 3 at s 6 copy tail s]
;== ["cdef" "cd" "ab" "cde" ""]
b: [[1] "s"] c: copy b d: copy/deep b append first b 2 append b/2 "t"
print mold reduce [c d]                                    ;== [[[1 2] "st"] [[1] "s"]]
print mold copy/part [1 2 3] 0                             ;== []
print type? copy %a                                        ;== file

; ---- make and to --------------------------------------------------------------
print mold reduce [to string! [a b] to file! [a b] to url! [http www.x.com i.html] to email! [joe example com]]
;== ["ab" %a/b http://www.x.com/i.html joe@example.com]
print error-of [to email! [joe]]                           ;== script/invalid-arg
print mold reduce [to binary! [1 2 255] to string! 'hello to string! #"q" to block! 12 to paren! next [1 2 3]]
;== [#{0102FF} "hello" "q" [12] (2 3)]
print mold reduce [make string! 10 make block! 2.9 to block! "a [b] 1"]
;== ["" [] [a [b] 1]]
print error-of [make string! 1.2.3]                        ;== script/invalid-arg

; ---- random -----------------------------------------------------------------
s: "abcdefgh" r: random s
print [type? r same? r s sort copy r]                      ;== string false abcdefgh
print type? random to path! [a b c]                        ;== block
print random/only [7 7 7]                                  ;== 7

; ---- find, select, insert and change edge cases ----------------------------------

; select from a binary gives a char, pick an integer
probe select #{010203} #{02}            ;== #"^C"
probe pick #{010203} 3                  ;== 3

; /dup 0 inserts nothing and keeps the index
s: "abc"
r: insert/dup next s "x" 0
probe s                                 ;== "abc"
probe index? r                          ;== 2

; inserting a string into itself inserts its old contents
s: "abc" insert s s probe s             ;== "abcabc"
b: [1 2] insert/only b b probe length? b ;== 3

; change grows and shrinks
s: "abc" change back tail s "xyz" probe s ;== "abxyz"
s: "abcdef" change/part s "X" 3 probe s ;== "Xdef"

probe find/match "abcb" "b"             ;== none
probe find/match "abcb" "ab"            ;== "cb"
probe find/tail "abcb" "bc"             ;== "b"

; what insert and append write: texts, numbers formed, single cells, and
; the cases that take the general way (self, /dup, /part, blocks spliced)
run-table "insert-write" [
    [join "k" 12]                           "k12"
    [join "" -2147483648]                   "-2147483648"
    [append "a" 0]                          "a0"
    [append #{00} 12]                       #{003132}
    [append #{00} "A"]                      #{0041}
    [append <a> "b"]                        <ab>
    [append %f "x"]                         %fx
    [append "a" #"b"]                       "ab"
    [append "a" 1.5]                        "a1.5"
    [append "a" [1 "b" c]]                  "a1bc"
    [append "a" ""]                         "a"
    [head insert/dup "a" 5 2]               "55a"
    [head insert/part "a" "bcd" 2]          "bca"
    [head insert "bc" 1]                    "1bc"
    [index? insert next "bc" "xy"]          4
    [index? insert tail "ab" 123]           6
    [head insert at "abc" 10 "z"]           "abcz"
    [s: "ab" append s s]                    "abab"
    [s: "ab" append s next s]               "abb"
    [append "x" -7]                         "x-7"
    [append "a" <b>]                        "a<b>"
    [append/only "a" "b"]                   "ab"
    [append skip "abc" 5 "d"]               "abcd"
    [s: make string! 2 append s "abcdef"]   "abcdef"
    [b: make block! 2 append b 1 append b 2 append b 3] [1 2 3]
    [b: make block! 1 loop 3 [append/only b [1]] b]   [[1] [1] [1]]
    [p: to path! [a] loop 3 [append p 'b] p]          a/b/b/b
    [s: copy "ab" c: tail s clear s index? insert c "0123456789abcdef"]  17
    [append [1] "s"]                        [1 "s"]
    [append [1] [2 3]]                      [1 2 3]
    [append/only [1] [2 3]]                 [1 [2 3]]
    [append first [(a)] 'b]                 (a b)
    [index? insert next [a b] 'x]           3
]
;== insert-write 33 cases
