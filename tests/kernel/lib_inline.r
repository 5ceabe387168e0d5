Tovra [Title: "Base-library calls taken as their bodies: the function stays the function"]

report-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [
        e: disarm :e reduce [e/code mold e/near mold e/where mold e/arg1 mold e/arg2 mold e/arg3]
    ] ['none-raised]
]
counts-of: func [blk [block!]] [stats/evals/clear do blk stats/evals/clear]

; ---- results of one call site, taken again and again ----------------------------
s: copy "" b: copy [] h: make hash! []
loop 3 [append s "ab"] print mold s              ;== "ababab"
loop 3 [append b [1 2]] print mold b             ;== [1 2 1 2 1 2]
loop 2 [append/only b [3]] print mold b          ;== [1 2 1 2 1 2 [3] [3]]
loop 2 [append h [k 1]] print mold h             ;== make hash! [k 1 k 1]
t: next "xy" loop 2 [append t 7] print mold t    ;== "y77"
loop 2 [b2: append next [1 2] 3] print mold b2   ;== [1 2 3 3]
print mold collect [foreach v [1 "a" #"c" [d e] 2.5] [keep append copy "x" v]]
;== ["x1" "xa" "xc" "xde" "x2.5"]

; ---- counts of steps, calls and blocks: those of the ordinary steps -------------
foreach code [
    [loop 4 [append s "ab"]] [loop 4 [append/only b [1]]] [loop 4 [append b [1]]]
    [loop 4 [repend s ["a" 1]]] [loop 4 [join "a" "b"]] [loop 4 [rejoin ["a" "b" 1]]]
] [print [mold code mold counts-of code]]
;== [loop 4 [append s "ab"]] [54 23 13]
;== [loop 4 [append/only b [1]]] [54 23 13]
;== [loop 4 [append b [1]]] [54 23 13]
;== [loop 4 [repend s ["a" 1]]] [66 27 13]
;== [loop 4 [join "a" "b"]] [66 35 13]
;== [loop 4 [rejoin ["a" "b" 1]]] [134 63 21]

; ---- errors: the same function, argument, near and where ------------------------
foreach code [
    [loop 2 [append 1 2]] [loop 2 [append 'w 2]] [f: func [x] [append x 1] loop 2 [f 1.5]]
    [loop 2 [append "a" make error! "oops"]] [loop 2 [append/only "a" make error! "oops"]]
    [loop 2 [append]] [loop 2 [append "a"]] [loop 2 [append make image! 2x2 "a"]]
    [loop 2 [append b unset-word-nowhere]]
] [print mold report-of code]
;== [303 "[append 1 2]" "report-of" "append" "series" "[series! port!]"]
;== [303 "[append 'w 2]" "report-of" "append" "series" "[series! port!]"]
;== [303 "[append x 1]" "f" "append" "series" "[series! port!]"]
;== [800 {[make error! "oops"]} "report-of" {"oops"} "none" "none"]
;== [800 {[make error! "oops"]} "report-of" {"oops"} "none" "none"]
;== [302 "[append]" "report-of" "append" "series" "none"]
;== [302 {[append "a"]} "report-of" "append" "value" "none"]
;== [305 "[insert tail series :value]" "append" {"a"} "none" "none"]
;== [300 "[unset-word-nowhere]" "report-of" "unset-word-nowhere" "none" "none"]

; ---- a port takes the ordinary way ----------------------------------------------
; In the test's own home: the cold-boot run of this file may run beside it.
pf: join dirize to-tovra-file get-env "HOME" %lib-inline-port.tmp
if exists? pf [delete pf]
p: open/new pf
loop 2 [append p "xy"]
close p
print mold read pf                               ;== "xyxy"
delete pf

; ---- throws, breaks and returns from an argument ---------------------------------
print mold catch [loop 2 [append s throw 7]]     ;== 7
rf: func [] [loop 2 [append s return 9] 10]
print rf                                         ;== 9
print mold loop 3 [append s break/return 4]      ;== 4
cf: func [x] [append s x]
print mold catch [cf throw 'out]                 ;== out

; ---- redefinitions take effect at the next call -----------------------------------
redef: func [words [block!] code [block!] /local saved r] [
    saved: copy [] foreach w words [insert/only tail saved get w]
    r: try code
    set words saved
    either error? :r [mold disarm-code :r] [mold :r]
]
disarm-code: func [e] [e: disarm :e e/id]
; Each case: the value x starts from, the words it re-sets, the code; then
; what the code answered and x.
foreach [start words code] [
    "" [insert] [repeat i 3 [append x i if 2 = length? x [insert: func [a b] ["new"]]]]
    "" [tail] [repeat i 3 [append x i if 2 = length? x [tail: :head]]]
    "" [head] [repeat i 3 [append x i if 2 = length? x [head: func [v] [length? v]]]]
    [] [either] [repeat i 3 [append x reduce [i i] if 4 = length? x [either: func [c t f] [do t]]]]
    "" [append] [repeat i 3 [append x i if 2 = length? x [append: func [a b] [insert a b]]]]
    "" [insert] [repeat i 3 [append x i if 2 = length? x [insert: :change]]]
] [
    x: copy start
    print [redef words code mold x]
]
;== func [a b] ["new"] "12"
;== none "312"
;== none "123"
;== none [1 1 2 2 [3 3]]
;== none "312"
;== none "123"

; ---- repend: the value reduced by a call of its own ------------------------------
rs: copy "" rb: copy []
n: 0
loop 3 [n: n + 1 repend rs ["a" n]] print mold rs
;== "a1a2a3"
loop 2 [repend rb [n n + 1]] print mold rb       ;== [3 4 3 4]
loop 2 [repend/only rb [n 'w]] print mold rb     ;== [3 4 3 4 [3 w] [3 w]]
loop 2 [repend rb 5] print mold rb               ;== [3 4 3 4 [3 w] [3 w] 5 5]
foreach code [
    [loop 2 [repend rs [1 / 0]]] [loop 2 [repend rs [zzz-unset-here]]] [loop 2 [repend 1 [2]]]
    [loop 2 [repend rs make error! "inner"]]
] [print mold report-of code]
;== [400 "[1 / 0]" "repend" "none" "none" "none"]
;== [300 "[zzz-unset-here]" "repend" "zzz-unset-here" "none" "none"]
;== [303 "[repend 1 [2]]" "report-of" "repend" "series" "[series! port!]"]
;== [800 {[make error! "inner"]} "report-of" {"inner"} "none" "none"]
print mold catch [loop 2 [repend rs [throw 'thrown]]]
;== thrown
rrf: func [] [loop 2 [repend rs [return 'returned]] 'fell]
print rrf                                        ;== fell
print mold loop 3 [repend rs [break/return 'broken]]
;== broken
print mold report-of [loop 2 [repend rs [make error! "armed"]]]
;== [800 {[make error! "armed"]} "repend" {"armed"} "none" "none"]
foreach [start words code] [
    "" [reduce] [repeat i 3 [repend x [i] if 2 = length? x [reduce: func [v] ["R"]]]]
    [] [insert] [repeat i 3 [repend x [i] if 2 = length? x [insert: :change]]]
] [
    x: copy start
    print [redef words code mold x]
]
;== none "12R"
;== none [1 2 3]
foreach code [[loop 4 [repend/only rb [1]]] [loop 4 [join "a" 1]] [loop 4 [join [1] [2 3]]]] [
    print [mold code mold counts-of code]
]
;== [loop 4 [repend/only rb [1]]] [62 27 13]
;== [loop 4 [join "a" 1]] [66 35 13]
;== [loop 4 [join [1] [2 3]]] [74 35 13]

; ---- the body of append, and its blocks, poked ------------------------------------
saved-append: :append
ab: second :append
pb: last ab
x: copy ""
loop 2 [append x "q"]
change/only back tail ab bind [insert tail series "-"] third pb
loop 2 [append x "q"]
print mold x                                     ;== "qq--"
change/only back tail ab pb
sb: last ab
change next sb 'head
loop 2 [append x "r"]
print mold x                                     ;== "rrqq--"
change next sb 'tail
loop 2 [append x "s"]
print mold x                                     ;== "rrqq--ss"
print mold source-of-append: mold second :append
;== {[
;==     head either only [insert/only tail series :value] [insert tail series :value]
;== ]}
append: :saved-append

; ---- the function stays the function -------------------------------------------
print function? :append                          ;== true
print same? :append :saved-append                ;== true
print mold third :append
;== [
;==     {Appends a value to the tail of a series and returns the series head.}
;==     series [series! port!]
;==     value
;==     /only "Appends a block value as a block"
;== ]

; ---- a collection during the calls -----------------------------------------------
big: copy []
loop 2000 [append big make string! 100 append big "x"]
print length? big                                ;== 4000
recycle
print mold last big                              ;== "x"

; ---- trace shows every step of the body ------------------------------------------
tr: copy ""
append tr "a" append tr "b"
trace true
append tr "c"
trace false
;== Result: (unset)
;== Trace:  append (word)
;== Trace:  tr (word)
;== Trace:  "c" (string)
;== Trace:  head (word)
;== Trace:  either (word)
;== Trace:  only (word)
;== Trace:  [insert/only tail series :value] (block)
;== Trace:  [insert tail series :value] (block)
;== Trace:  insert (word)
;== Trace:  tail (word)
;== Trace:  series (word)
;== Result: "" (string)
;== Trace:  :value (get-word)
;== Result: "" (string)
;== Result: "" (string)
;== Result: "abc" (string)
;== Result: "abc" (string)
;== Trace:  trace (word)
;== Trace:  false (word)
print mold tr                                    ;== "abc"

; ---- join: every kind of first value, the call site run again and again ------------
jo: make object! [a: 1]
jv: reduce ["ab" [a b] %f/ <t> #{01} 12 none 'w #"c" 1.5 1x2 jo]
foreach v jv [print mold collect [loop 2 [keep/only join :v "z" keep/only join :v [1 "y"]]]]
;== ["abz" "ab1y" "abz" "ab1y"]
;== [[a b "z"] [a b 1 "y"] [a b "z"] [a b 1 "y"]]
;== [%f/z %f/1y %f/z %f/1y]
;== [<tz> <t1y> <tz> <t1y>]
;== [#{017A} #{013179} #{017A} #{013179}]
;== ["12z" "121y" "12z" "121y"]
;== ["nonez" "none1y" "nonez" "none1y"]
;== ["wz" "w1y" "wz" "w1y"]
;== ["cz" "c1y" "cz" "c1y"]
;== ["1.5z" "1.51y" "1.5z" "1.51y"]
;== ["1x2z" "1x21y" "1x2z" "1x21y"]
;== ["a: 1^/z" "a: 1^/1y" "a: 1^/z" "a: 1^/1y"]
print mold collect [foreach v jv [keep/only rejoin [:v "z" 1]]]
;== ["abz1" [a b "z" 1] %f/z1 <tz1> #{017A31} "12z1" "nonez1" "wz1" "cz1" "1.5z1" "1x2z1" "a: 1^/z1"]
print mold rejoin [] print mold rejoin [[] 1] print mold rejoin [1 [2]]
;== []
;== [1]
;== "12"
js: "ab" loop 2 [join js "c"] print mold js
;== "ab"
jb: [1] loop 2 [join jb 2] print mold jb
;== [1]

; ---- a body of the same shape, not join's, its blocks' calls raising --------------
pk: func [v] [v: either block? :v [first v] [negate :v] v]
print mold collect [foreach a [[7 8] 3 -2.5 [x]] [loop 2 [keep pk a]]]
;== [7 7 -3 -3 2.5 2.5 x x]
print mold counts-of [loop 4 [pk [1]] loop 4 [pk 2]]
;== [97 36 25]
print mold report-of [loop 2 [pk "s"]]
;== [303 "[negate :v]" "pk" "negate" "number" "[number! pair! char! money! time! bitset!]"]
print mold report-of [loop 2 [pk []]]
;== [315 "[first v]" "pk" "[]" "none" "none"]
pu: func [v /local w] [v: either integer? :v [negate v] [negate w] v]
print mold report-of [loop 2 [pu 1 pu "s"]]
;== [303 "[negate w]" "pu" "negate" "number" "[number! pair! char! money! time! bitset!]"]
pz: func [v] [v: either block? v [first v] [negate :v] v]
print mold collect [foreach a [[7 8] 3] [loop 2 [keep pz a]]]
;== [7 7 -3 -3]

; ---- join's callees re-set mid-loop ------------------------------------------------
x: copy []
print redef [copy] [repeat i 3 [append/only x join "a" i if i = 2 [copy: func [v] [append make string! 0 "C"]]]]
;== none
print mold x
;== ["a1" "a2" "C3"]
x: copy []
print redef [copy] [repeat i 3 [append/only x join "a" i if i = 2 [copy: :mold]]]
;== none
print mold x
;== ["a1" "a2" {"a"3}]
x: copy []
print redef [form] [repeat i 3 [append/only x join jo i if i = 2 [form: :mold]]]
;== none
print mold x
;== ["a: 1^/1" "a: 1^/2" "make object! [^/    a: 1^/]3"]
x: copy []
print redef [series?] [repeat i 3 [append/only x join [1 2] i if i = 2 [series?: :string?]]]
;== none
print mold x
;== [[1 2 1] [1 2 2] "1 23"]
x: copy []
print redef [series?] [repeat i 3 [append/only x join "s" i if i = 2 [series?: func [v] [false]]]]
;== none
print mold x
;== ["s1" "s2" "s3"]
x: copy []
print redef [either] [repeat i 3 [append/only x join "e" i if i = 2 [either: func [c t f] [do f]]]]
;== none
print mold x
;== ["e1" "e2" "e3"]
x: copy []
print redef [tail] [repeat i 3 [append/only x join "r" i if i = 2 [tail: :head]]]
;== none
print mold x
;== ["3r" "r1" "r2"]
x: copy []
print redef [reduce] [repeat i 3 [append/only x join "d" i if i = 2 [reduce: func [v] ["R"]]]]
;== none
print mold x
;== ["d1" "d2" "dR"]
x: copy []
print redef [empty?] [repeat i 3 [append/only x rejoin ["m" i] if i = 2 [empty?: func [v] [true]]]]
;== none
print mold x
;== ["m1" "m2" ["m" 3]]
x: copy []
print redef [first] [repeat i 3 [append/only x rejoin ["f" i] if i = 2 [first: func [v] ["F"]]]]
;== none
print mold x
;== ["f1" "f2" "F3"]
x: copy []
print redef [next] [repeat i 3 [append/only x rejoin ["n" i] if i = 2 [next: :head]]]
;== none
print mold x
;== ["n1" "n2" "nn3"]
x: copy []
print redef [append] [repeat i 3 [insert/only tail x rejoin ["a" i] if i = 2 [append: func [a b] [a]]]]
;== none
print mold x
;== ["a1" "a2" "a"]

; ---- join's body poked -------------------------------------------------------------
jbody: second :join
tb: pick jbody 7 fb: pick jbody 8
tw: first tb fw: first fb
x: copy []
loop 2 [append/only x join "p" 1]
change tb 'mold
loop 2 [append/only x join "p" 2]
change tb tw change fb 'mold
loop 2 [append/only x join 'q 3 append/only x join "q" 3]
change fb fw
ew: pick jbody 4
change at jbody 4 'if
print mold report-of [loop 2 [join "i" 4]]
;== none-raised
change at jbody 4 ew
loop 2 [append/only x join 'r 5 append/only x join "r" 5]
print mold x
;== ["p1" "p1" {"p"2} {"p"2} "q3" "q3" "q3" "q3" "r5" "r5" "r5" "r5"]
print mold second :join
;== [
;==     head insert tail either series? :value [copy value] [form :value] reduce :rest
;== ]
print function? :join
;== true

; ---- errors, throws, returns and breaks inside the calls --------------------------
print mold report-of [loop 2 [join "a" [1 / 0]]]
;== [400 "[1 / 0]" "join" "none" "none" "none"]
print mold report-of [loop 2 [join 1 [zzz-unset-in-join]]]
;== [300 "[zzz-unset-in-join]" "join" "zzz-unset-in-join" "none" "none"]
print mold report-of [loop 2 [join () "a"]]
;== [302 {[join () "a"]} "report-of" "join" "value" "none"]
print mold report-of [loop 2 [join "a" make error! "j"]]
;== [800 {[make error! "j"]} "report-of" {"j"} "none" "none"]
print mold report-of [loop 2 [rejoin [1 / 0]]]
;== [400 "[1 / 0]" "rejoin" "none" "none" "none"]
print mold report-of [loop 2 [rejoin 5]]
;== [303 "[rejoin 5]" "report-of" "rejoin" "block" "[block!]"]
print mold catch [loop 2 [join "a" [throw 7]]]
;== 7
jrf: func [] [loop 2 [join "a" [return 'ret]] 'fell]
print jrf
;== fell
print mold loop 3 [join "a" [break/return 'brk]]
;== brk
print mold catch [loop 2 [rejoin ["a" throw 8]]]
;== 8

; ---- counts of steps, calls and blocks ---------------------------------------------
print mold counts-of [loop 4 [join "a" "b"]]
;== [66 35 13]
print mold counts-of [loop 4 [join 1 "b"]]
;== [66 35 13]
print mold counts-of [loop 4 [join [1] 2]]
;== [66 35 13]
print mold counts-of [loop 4 [join none [1 2]]]
;== [74 35 13]
print mold counts-of [loop 4 [rejoin [1 "b"]]]
;== [130 63 21]

; ---- a collection during the calls -------------------------------------------------
big: copy []
loop 2000 [append big join make string! 100 "x" append big join 1 2]
print length? big
;== 4000
recycle
print mold last big
;== "12"
print mold pick big 3
;== "x"

; ---- trace shows every step of join's body -----------------------------------------
tr: join "a" "b"
trace true
tr: join "c" 1
trace false
;== Result: (unset)
;== Trace:  tr: (set-word)
;== Trace:  join (word)
;== Trace:  "c" (string)
;== Trace:  1 (integer)
;== Trace:  head (word)
;== Trace:  insert (word)
;== Trace:  tail (word)
;== Trace:  either (word)
;== Trace:  series? (word)
;== Trace:  :value (get-word)
;== Result: true (logic)
;== Trace:  [copy value] (block)
;== Trace:  [form :value] (block)
;== Trace:  copy (word)
;== Trace:  value (word)
;== Result: "c" (string)
;== Result: "c" (string)
;== Result: "" (string)
;== Trace:  reduce (word)
;== Trace:  :rest (get-word)
;== Result: 1 (integer)
;== Result: "" (string)
;== Result: "c1" (string)
;== Result: "c1" (string)
;== Trace:  trace (word)
;== Trace:  false (word)
print mold tr                                    ;== "c1"
