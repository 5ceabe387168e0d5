Tovra [Title: "bind, use, reduce and compose on nested blocks"]

; ---- bind reaches into nested blocks and parens, only for the context's words -----
x: 'global-x  y: 'global-y
o: context [x: 1 z: 3]
b: [x y [x z (x y)] (z)]
r: bind b o
print same? r b                                         ;== true
print mold reduce b                                     ;== [1 global-y [x z (x y)] 3]
print mold reduce b/3                                   ;== [1 3 global-y]
print do b/3/3                                          ;== global-y
print mold reduce reduce [first b/3/3]                  ;== [1]
; the position does not matter: the whole block is bound and its head returned
b: [x y]
r: bind next b o
print [index? r first reduce r]                         ;== 1 1
; /copy leaves the original alone
b: [x [x]]
c: bind/copy b o
print mold reduce [reduce c reduce b]                   ;== [[1 [x]] [global-x [x]]]
print mold reduce c/2                                   ;== [1]
print mold reduce b/2                                   ;== [global-x]
; a word is bound when the context has it, else returned as it was
print get bind 'x o                                     ;== 1
print get bind 'y o                                     ;== global-y
; the known word's context serves as well
w: in o 'z
print mold reduce bind [x z] w                          ;== [1 3]

; ---- unbind ---------------------------------------------------------------------
b: [x [x]]
unbind b
print error-of [get first b]                            ;== script/not-defined
print get first b/2                                     ;== global-x
b: [x [x]]
unbind/deep b
print error-of [get first b/2]                          ;== script/not-defined
print mold bound? first b                               ;== none
print same? bound? in o 'x bound? in o 'z               ;== true

; ---- use: the body itself is bound, nested blocks included ---------------------------
body: [t: 5 [t (t * 2)]]
r: use [t] body
print mold reduce r                                     ;== [5 10]
print do second r                                       ;== 10
print value? 't                                         ;== false
print use 'u [u: 7 u + 1]                               ;== 8
print value? 'u                                         ;== false
f: func [] [use [v] [v: 1 return v + 1]]
print f                                                 ;== 2
print error-of [use [v] [1 / 0]]                        ;== math/zero-divide
print value? 'v                                         ;== false
; a block of words may be given at any position
print use next [a b] [b: 2]                             ;== 2

; ---- set and get with blocks of words and objects -----------------------------------
set [p q] [1 2 3]
print [p q]                                             ;== 1 2
set [p q] []
print mold reduce [p q]                                 ;== [none none]
set [p 'q] [3 4]
print [p q]                                             ;== 3 4
p: 'q
set [:p] [9]
print q                                                 ;== 4
set next [p q] 8
print [p q]                                             ;== 9 8
obj: context [a: 1 b: 2]
set obj 0
print mold get obj                                      ;== [0 0]
set obj [5]
print mold get obj                                      ;== [5 0]
obj/a: obj/b: 1
set obj []
print mold get obj                                      ;== [none 1]
set/pad obj []
print mold get obj                                      ;== [none none]
print mold get context []                               ;== []
set/any [p q] reduce [()]
print [value? 'p value? 'q]                             ;== false true
print error-of [set [p q] ()]                           ;== script/need-value
print error-of [get 'p]                                 ;== script/no-value
print unset? get/any 'p                                 ;== true

; ---- reduce and compose with /deep and /only --------------------------------------------
n: 2
print mold reduce [n [n] (n)]                          ;== [2 [n] 2]
print mold reduce/only [n [n] none print] [print]      ;== [2 [n] none print]
print error-of [reduce/only 1 []]                      ;== script/invalid-arg
print reduce 5                                          ;== 5
print mold compose/deep [a [b (n) [c (n + 1)]] (n)]    ;== [a [b 2 [c 3]] 2]
print mold compose/deep/only [[([x y])] ([z])]         ;== [[[x y]] [z]]
print mold compose/deep [[([x y])] ([z])]              ;== [[x y] z]
print mold compose [(reduce [n [n]])]                  ;== [2 [n]]
print mold compose/only [(reduce [n [n]])]             ;== [[2 [n]]]
print mold compose next [(1) (2)]                      ;== [2]
print compose "not a block"                            ;== not a block
print error-of [compose [(1 / 0)]]                     ;== math/zero-divide
f: does [compose [(return 1) (2)]]
print f                                                 ;== 1

; ---- wrong values: each raises its error ------------------------------------------------
foreach [code blk] [
    script/expect-arg [set 1 2]
    script/expect-arg [get "x"]
    script/expect-arg [unset 1]
    script/expect-arg [in 1 'x]
    script/expect-arg [in o "x"]
    script/expect-arg [bind 1 o]
    script/expect-arg [bind [x] 1]
    script/not-defined [bind [x] first unbind [zz]]
    script/expect-arg [unbind 1]
    script/expect-arg [bound? 1]
    script/expect-arg [alias 1 "x"]
    script/expect-arg [alias 'x 1]
    script/expect-arg [protect 1]
    script/not-defined [protect first unbind [zz]]
    script/expect-arg [use 1 []]
    script/expect-arg [use [a] 1]
    script/expect-arg [construct 1]
    script/expect-arg [construct/with [] 1]
    script/expect-arg [new-line 1 true]
    script/expect-arg [new-line? 1]
    script/expect-arg [as-string 1]
    script/expect-arg [as-binary 1]
] [if code <> error-of blk [print ["wrong error for" mold blk error-of blk]]]
