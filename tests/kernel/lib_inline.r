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
print mold counts-of [loop 4 [append s "ab"]]    ;== [54 23 13]
print mold counts-of [loop 4 [append/only b [1]]]
;== [54 23 13]
print mold counts-of [loop 4 [append b [1]]]     ;== [54 23 13]
print mold counts-of [loop 4 [repend s ["a" 1]]]
;== [66 27 13]
print mold counts-of [loop 4 [join "a" "b"]]     ;== [102 43 21]
print mold counts-of [loop 4 [rejoin ["a" "b" 1]]]
;== [134 63 21]

; ---- errors: the same function, argument, near and where ------------------------
print mold report-of [loop 2 [append 1 2]]       ;== [303 "[append 1 2]" "report-of" "append" "series" "[series! port!]"]
print mold report-of [loop 2 [append 'w 2]]      ;== [303 "[append 'w 2]" "report-of" "append" "series" "[series! port!]"]
print mold report-of [f: func [x] [append x 1] loop 2 [f 1.5]]
;== [303 "[append x 1]" "f" "append" "series" "[series! port!]"]
print mold report-of [loop 2 [append "a" make error! "oops"]]
;== [800 {[make error! "oops"]} "report-of" {"oops"} "none" "none"]
print mold report-of [loop 2 [append/only "a" make error! "oops"]]
;== [800 {[make error! "oops"]} "report-of" {"oops"} "none" "none"]
print mold report-of [loop 2 [append]]           ;== [302 "[append]" "report-of" "append" "series" "none"]
print mold report-of [loop 2 [append "a"]]       ;== [302 {[append "a"]} "report-of" "append" "value" "none"]
print mold report-of [loop 2 [append make image! 2x2 "a"]]
;== [305 "[insert tail series :value]" "append" {"a"} "none" "none"]
print mold report-of [loop 2 [append b unset-word-nowhere]]
;== [300 "[unset-word-nowhere]" "report-of" "unset-word-nowhere" "none" "none"]

; ---- a port takes the ordinary way ----------------------------------------------
pf: %lib-inline-port.tmp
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
x: copy ""
print redef [insert] [repeat i 3 [append x i if 2 = length? x [insert: func [a b] ["new"]]]]
;== func [a b] ["new"]
print mold x                                     ;== "12"
x: copy ""
print redef [tail] [repeat i 3 [append x i if 2 = length? x [tail: :head]]]
;== none
print mold x                                     ;== "312"
x: copy ""
print redef [head] [repeat i 3 [append x i if 2 = length? x [head: func [v] [length? v]]]]
;== none
print mold x                                     ;== "123"
x: copy []
print redef [either] [repeat i 3 [append x reduce [i i] if 4 = length? x [either: func [c t f] [do t]]]]
;== none
print mold x                                     ;== [1 1 2 2 [3 3]]
x: copy ""
print redef [append] [repeat i 3 [append x i if 2 = length? x [append: func [a b] [insert a b]]]]
;== none
print mold x                                     ;== "312"
x: copy ""
print redef [insert] [repeat i 3 [append x i if 2 = length? x [insert: :change]]]
;== none
print mold x                                     ;== "123"

; ---- repend: the value reduced by a call of its own ------------------------------
rs: copy "" rb: copy []
n: 0
loop 3 [n: n + 1 repend rs ["a" n]] print mold rs
;== "a1a2a3"
loop 2 [repend rb [n n + 1]] print mold rb       ;== [3 4 3 4]
loop 2 [repend/only rb [n 'w]] print mold rb     ;== [3 4 3 4 [3 w] [3 w]]
loop 2 [repend rb 5] print mold rb               ;== [3 4 3 4 [3 w] [3 w] 5 5]
print mold report-of [loop 2 [repend rs [1 / 0]]]
;== [400 "[1 / 0]" "repend" "none" "none" "none"]
print mold report-of [loop 2 [repend rs [zzz-unset-here]]]
;== [300 "[zzz-unset-here]" "repend" "zzz-unset-here" "none" "none"]
print mold report-of [loop 2 [repend 1 [2]]]     ;== [303 "[repend 1 [2]]" "report-of" "repend" "series" "[series! port!]"]
print mold report-of [loop 2 [repend rs make error! "inner"]]
;== [800 {[make error! "inner"]} "report-of" {"inner"} "none" "none"]
print mold catch [loop 2 [repend rs [throw 'thrown]]]
;== thrown
rrf: func [] [loop 2 [repend rs [return 'returned]] 'fell]
print rrf                                        ;== fell
print mold loop 3 [repend rs [break/return 'broken]]
;== broken
print mold report-of [loop 2 [repend rs [make error! "armed"]]]
;== [800 {[make error! "armed"]} "repend" {"armed"} "none" "none"]
x: copy ""
print redef [reduce] [repeat i 3 [repend x [i] if 2 = length? x [reduce: func [v] ["R"]]]]
;== none
print mold x                                     ;== "12R"
x: copy []
print redef [insert] [repeat i 3 [repend x [i] if 2 = length? x [insert: :change]]]
;== none
print mold x                                     ;== [1 2 3]
print mold counts-of [loop 4 [repend/only rb [1]]]
;== [62 27 13]
print mold counts-of [loop 4 [join "a" 1]]       ;== [102 43 21]
print mold counts-of [loop 4 [join [1] [2 3]]]   ;== [110 43 21]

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
