Tovra [Title: "Sort and trim"]

; ---- sort -----------------------------------------------------------------
print mold sort [3 1 2 1]                                  ;== [1 1 2 3]
print mold sort/reverse [3 1 2]                            ;== [3 2 1]
print mold sort "dBca"                                     ;== "aBcd"
print mold sort/case "dBca"                                ;== "Bacd"
; equal records keep their order, also reversed
print mold sort ["b" "A" "a" "B"]                          ;== ["A" "a" "b" "B"]
print mold sort/reverse ["b" "A" "a" "B"]                  ;== ["b" "B" "A" "a"]
print mold sort/skip [b 2 a 9 a 1] 2                       ;== [a 9 a 1 b 2]
print mold sort/skip/all [b 2 a 9 a 1] 2                   ;== [a 1 a 9 b 2]
print mold sort/skip/compare [b 2 a 9 a 1] 2 2             ;== [a 1 b 2 a 9]
print mold sort/compare [[1 b] [2 a] [0 c]] 2              ;== [[2 a] [1 b] [0 c]]
print mold sort/part [5 4 3 2 1] 3                         ;== [3 4 5 2 1]
print mold sort [1 "a" 2.5 a]                              ;== [a 1 2.5 "a"]
print mold sort/compare [2 3 1] func [a b] [a > b]         ;== [3 2 1]
print mold sort/compare "bca" func [a b] [a > b]           ;== "cba"
; a comparator that sorts on its own keeps its own comparator
print mold sort/compare [3 1 2 5 4] func [a b] [sort/compare [5 4] func [x y] [x < y] a > b]
;== [5 4 3 2 1]
print mold sort/skip/all/compare [a 3 b 1 c 2] 2 func [a b] [a/2 < b/2]
;== [b 1 c 2 a 3]
print error-of [sort/skip [1 2 3] 2]                       ;== script/invalid-arg
print error-of [sort/compare [[1 2] [1]] 2]                ;== script/past-end
print error-of [sort/compare [1 2] func [a b c] [true]]    ;== script/invalid-arg
print error-of [sort/part [1 2] 3]                         ;== script/past-end
; a comparator that cuts the series cannot make the sort read or write past it
b: [5 4 3 2 1 0 9 8 7 6] n: 0
sort/compare b func [x y] [n: n + 1 if n = 3 [clear at b 3] x < y]
print mold b                                               ;== [0 1]
; an error from the comparator leaves the series as it was
b: [2 1] print error-of [sort/compare b func [x y] [1 / 0]] print mold b
;== math/zero-divide
;== [2 1]

; records are put in order in place: long cycles of moves, a range inside
; the series, whole records, bytes, and a hash! whose lookups follow
b: copy [] v: 7 loop 2000 [v: v * 75 + 74 // 65537 append b v]
c: sort copy b
print [length? c  first c  last c]                         ;== 2000 14 65523
ok: true repeat i 1999 [if c/:i > pick c i + 1 [ok: false]] print ok ;== true
s1: 0 s2: 0 foreach x b [s1: s1 + x] foreach x c [s2: s2 + x] print s1 = s2 ;== true
; a sort's own keys and record order past a megabyte: 265,000 integers
; (the quicker road) and decimals (the merge of record numbers)
b: copy [] v: 7 loop 265000 [v: v * 75 + 74 // 65537 append b v]
c: sort copy b
ok: true repeat i 264999 [if c/:i > pick c i + 1 [ok: false]] print ok ;== true
s1: 0 s2: 0 foreach x b [s1: s1 + (x // 1000)] foreach x c [s2: s2 + (x // 1000)]
print s1 = s2                                              ;== true
d: copy [] foreach x b [append d x / 4] e: sort copy d
ok: true repeat i 264999 [if e/:i > pick e i + 1 [ok: false]] print ok ;== true
print [length? e  (first e) * 4 = first c  (last e) * 4 = last c]  ;== 265000 true true
print mold head sort/part at [9 8 5 1 4 2 0] 3 4           ;== [9 8 1 2 4 5 0]
print mold sort/skip [c 3 x a 1 y b 2 z] 3                 ;== [a 1 y b 2 z c 3 x]
print mold sort/skip/reverse "c1a2b3" 2                    ;== "c1b3a2"
print mold sort "the quick brown fox"                      ;== "   bcefhiknooqrtuwx"
h: make hash! [b 2 a 1 c 3] sort/skip h 2
print [mold h select h 'a select h 'c]                     ;== make hash! [a 1 b 2 c 3] 1 3

; blocks of integers take a quicker road: the order, the keeping of equal
; records in their first order (also reversed, and by a field of /skip
; records), the 32-bit extremes and the new-line marks must match what the
; general comparison gives; one value of another kind sends it all back
cmp3: func [a b] [either a < b [-1] [either a > b [1] [0]]]
same-sort?: func [b n /local t] [
    t: copy [] repeat i (length? b) / n [append t i]
    all [
        (sort/skip copy b n) = sort/skip/compare copy b n :cmp3
        (sort/skip/reverse copy b n) = sort/skip/reverse/compare copy b n :cmp3
        (extract/index sort/skip copy b n n 2) = extract/index sort/skip/compare copy b n :cmp3 n 2
    ]
]
pairs: func [keys /local b] [b: copy [] repeat i length? keys [append b reduce [keys/:i i]] b]
r: copy [] loop 300 [append r (random 7) - 4]
t: copy [] foreach keys reduce [
    [5 3 5 1 3 5]  r  [2147483647 -2147483648 0 -1 2147483647 -2147483648 1]
][
    append t reduce [same-sort? keys 1 same-sort? pairs keys 2]
] print t                                                  ;== true true true true true true
probe sort [2147483647 -2147483648 0 -1]                   ;== [-2147483648 -1 0 2147483647]
probe sort/reverse [2147483647 -2147483648 0 -1]           ;== [2147483647 0 -1 -2147483648]
probe sort/skip/compare [1 30 2 10 3 20] 2 2               ;== [2 10 3 20 1 30]
probe sort [3 2.5 1 2]                                     ;== [1 2 2.5 3]
probe sort [2 2.0 1 2.0 2]                                 ;== [1 2 2.0 2.0 2]
b: [3 1 2] new-line next b true probe mold sort b          ;== "[^/    1 2 3^/]"

; ---- trim -------------------------------------------------------------------
print mold trim "  a b  "                                  ;== "a b"
print mold trim "^/^/  a  ^/  b  ^/^/"                     ;== "a^/b^/"
print mold trim " ^-^/ "                                   ;== ""
print mold trim/head "  a  "                               ;== "a  "
print mold trim/tail "  a  "                               ;== "  a"
print mold trim/all " a ^- b^/ c "                         ;== "abc"
print mold trim/with "a-b_c" "-_"                          ;== "abc"
print mold trim/lines "  a^-^-b ^/ c  "                    ;== "a b c"
print mold trim/auto "    a^/        b^/"                  ;== "a^/    b^/"
print mold trim/auto "^/  ^/    a^/      b^/  c"           ;== "a^/  b^/c"
print error-of [trim/all/head "x"]                         ;== script/invalid-path
print error-of [trim/auto/tail "x"]                        ;== script/invalid-path
print error-of [trim [a]]                                  ;== script/cannot-use

; ---- sort edge cases -------------------------------------------------------------

probe sort [3 1 2 1]                    ;== [1 1 2 3]
; equal keys keep their order, also reversed
probe sort/skip [3 "x" 1 "a" 2 "y" 1 "b"] 2 ;== [1 "a" 1 "b" 2 "y" 3 "x"]
probe sort/skip/reverse [3 "x" 1 "a" 2 "y" 1 "b"] 2 ;== [3 "x" 2 "y" 1 "a" 1 "b"]
probe sort/compare [[1 a] [0 b] [1 c] [0 d]] 1 ;== [[0 b] [0 d] [1 a] [1 c]]
probe sort/reverse/compare [[1 a] [0 b] [1 c] [0 d]] 1 ;== [[1 a] [1 c] [0 b] [0 d]]

; /skip orders by the first field, /all by all of them
probe sort/skip [b 2 a 1] 2             ;== [a 1 b 2]
probe sort/skip [b 2 a 3 a 1] 2         ;== [a 3 a 1 b 2]
probe sort/skip/all [b 2 a 3 a 1] 2     ;== [a 1 a 3 b 2]
probe error-of [sort/skip [1 2 3] 2]    ;== script/invalid-arg

; /compare with a field number
probe sort/compare [[1 3] [2 1] [3 2]] 2 ;== [[2 1] [3 2] [1 3]]
probe error-of [sort/compare [[1 3] [2]] 2] ;== script/past-end

; /compare with a function
probe sort/compare [1 3 2] func [a b] [a > b] ;== [3 2 1]
probe error-of [sort/compare [1 3 2] func [a b c] [a > b]] ;== script/invalid-arg

; comparator blocks: field numbers, ranges and directions
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [1 2] ;== [a 1 a 9 b 1 b 2]
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [1 reverse 2] ;== [a 9 a 1 b 2 b 1]
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [2 1] ;== [a 1 b 1 b 2 a 9]
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [1 to 2] ;== [a 1 a 9 b 1 b 2]
probe sort/reverse/skip/compare [b 2 a 9 a 1 b 1] 2 [1 2] ;== [b 2 b 1 a 9 a 1]
probe error-of [sort/skip/compare [b 2 a 9] 2 [3]] ;== script/past-end
probe error-of [sort/skip/compare [b 2 a 9] 2 [0]] ;== script/invalid-arg
probe sort/compare [[b 2] [a 9] [a 1]] [reverse 1 2] ;== [[b 2] [a 9] [a 1]]
; all over sub-blocks of different lengths ends when both run out
probe sort/compare [[1 2 3] [1 2] [0 5] [1 2]] [all] ;== [[0 5] [1 2] [1 2] [1 2 3]]
probe error-of [sort/compare [1 2] [1]] ;== script/invalid-arg
probe error-of [sort/compare "ab" [1]]  ;== script/invalid-arg

; ---- trim edge cases -------------------------------------------------------------

probe trim/auto "    a^/        b^/    c" ;== "a^/    b^/c"
probe trim/lines "a^-b^/c  d"           ;== "a b c d"
probe error-of [trim/all/head " a "]    ;== script/invalid-path
probe trim "  ^- ^/ "                   ;== ""
probe trim/head "ab  "                  ;== "ab  "
probe trim "a  ^/b  ^/"                 ;== "a^/b^/"
