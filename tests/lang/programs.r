Tovra [Title: "Conformance: small everyday programs"]

; ---- word frequencies: parse, hash lookups, sorting records --------------------------
text: "the cat and the dog and the bird"
counts: make hash! []
foreach w parse text none [
    either pos: find counts w [pos/2: pos/2 + 1] [append counts reduce [w 1]]
]
recs: sort/skip/compare/reverse to block! counts 2 2
print mold copy/part recs 4                              ;== ["the" 3 "and" 2]

; ---- a stack object with methods ----------------------------------------------------
stack: make object! [
    items: none
    init: does [items: copy [] self]
    push: func [v] [append/only items v]
    pop: func [/local v] [if empty? items [return none] v: last items remove back tail items v]
]
s1: make stack [] s1/init s2: make stack [] s2/init
s1/push 1 s1/push [2 3] s2/push "x"
print [mold s1/pop s1/pop mold s1/pop s2/pop]           ;== [2 3] 1 none x

; ---- recursion over nested blocks -----------------------------------------------------
sum-tree: func [b [block!] /local total] [
    total: 0
    foreach v b [total: total + either block? v [sum-tree v] [v]]
    total
]
print sum-tree [1 [2 [3 4]] [] 5]                        ;== 15
flatten: func [b /local out] [
    out: copy []
    foreach v b [either block? v [append out flatten v] [append out v]]
]
print mold flatten [1 [2 [3 [4]]] 5]                     ;== [1 2 3 4 5]

; ---- string building and CSV-like parsing ----------------------------------------------
rows: copy []
foreach line parse/all "name,age^/ann,31^/bob,27" "^/" [append/only rows parse/all line ","]
out: copy ""
foreach r next rows [repend out [r/1 " is " r/2 "; "]]
print out                                                ;== ann is 31; bob is 27; 
ages: map-each r next rows [to integer! r/2]
print [mold ages first maximum-of ages]                  ;== [31 27] 31

; ---- closures as generators and error recovery ------------------------------------------
make-gen: closure [start step] [func [] [also start start: start + step]]
g1: make-gen 1 1 g2: make-gen 10 5
print [g1 g1 g2 g1 g2]                                   ;== 1 2 10 3 15
safe-div: func [a b] [any [attempt [a / b] 'undefined]]
print [safe-div 10 4 safe-div 1 0]                       ;== 2.5 undefined
results: copy []
foreach expr ["1 + 1" "1 +" "2 * 3" "[unclosed"] [
    append results either error? r: try [do expr] [get in disarm :r 'id] [:r]
]
print mold results                                       ;== [2 no-op-arg 6 missing]

; ---- catch/throw as an early exit from nested loops ----------------------------------------
find-pair: func [b target] [
    catch [
        foreach x b [foreach y b [if x + y = target [throw reduce [x y]]]]
        none
    ]
]
print [mold find-pair [1 4 6 9] 10 mold find-pair [1 2] 10]   ;== [1 9] none
