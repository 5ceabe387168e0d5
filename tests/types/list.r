Tovra [Title: "List datatype"]

; ---- the series tables, run on a block and on a list of the same values ----
; A result that is a series is compared by its position and its values from
; there (and from its head); anything else by its mold.
norm: func [v] [
    if not value? 'v [return "unset"]
    either any-block? :v [
        rejoin [index? v " " mold to block! v " " mold to block! head v]
    ] [mold :v]
]
run-both: func [code [block!] /local rb rl eb el] [
    s: copy [1 2 3 4 5 2 3]
    eb: error? set/any 'rb try code
    rb: either eb [join "error " mold error-name :rb] [norm get/any 'rb]
    s: make list! [1 2 3 4 5 2 3]
    el: error? set/any 'rl try code
    rl: either el [join "error " mold error-name :rl] [norm get/any 'rl]
    if rb <> rl [print ["differs:" mold code "block" rb "list" rl]]
]
cases: [
    [head s] [tail s] [next s] [back s] [back tail s] [next tail s] [back head s]
    [skip s 2] [skip s -1] [skip s 99] [skip tail s -2] [skip s 1.9]
    [at s 3] [at s 1] [at s 0] [at s -1] [at skip s 3 -1] [at skip s 3 0] [at s 99]
    [index? s] [index? tail s] [index? skip s 3] [length? s] [length? skip s 4] [length? tail s]
    [head? s] [head? next s] [tail? s] [tail? tail s]
    [pick s 1] [pick s 7] [pick s 8] [pick s 0] [pick skip s 2 -1] [pick skip s 2 -3] [pick s true] [pick s false] [pick s 2.5]
    [first s] [second s] [fifth s] [seventh s] [eighth s] [tenth s] [last s]
    [first tail s] [last clear s]
    [poke s 2 'x s]
    [s/2] [s/9] [s/3: 'y s] [s/1: 9 head s]
    [find s 2] [find s 9] [find next s 1] [find/last s 2] [find/reverse tail s 3] [find/reverse skip s 4 2]
    [find s [2 3]] [find s [3 2]] [find/tail s [4 5]] [find/match s 1] [find/match s 2] [find/match/tail s [2 3]]
    [find/match/tail s [5 2]] [find/skip s 3 2] [find/skip s 5 2] [find/skip s [2 3] 2] [find/part s 4 3] [find/part s 4 4]
    [find/case s 2] [find s []] [find/only s [2 3]] [find/part s 2 0]
    [select s 2] [select s 3] [select s 9] [select/skip s 1 3] [select/skip s 5 3] [select s [4 5]]
    [insert s 0] [insert tail s [6 7]] [insert/only s [a b]] [insert/dup s 'z 3] [insert/dup s [a b] 2] [insert/part s [a b c] 2]
    [insert/dup s 'q 0] [insert/dup s 'q -1] [insert s []] [insert next s make list! [p q]]
    [head insert skip s 3 'm] [head insert/dup tail s [x] 2]
    [change s 'a] [change s [a b c]] [change tail s [a b]] [change/part s 'a 3] [change/part s [a b] 1] [change/part s [] 2]
    [change/dup s 'w 3] [change/part/dup s 'w 1 2] [change skip s 5 [a b c d]] [head change skip s 5 [a b c d]]
    [remove s] [remove tail s] [remove/part s 3] [remove/part skip s 2 -2] [remove/part skip s 2 99] [head remove skip s 3]
    [head remove/part next s 2]
    [clear s] [clear skip s 2] [head clear skip s 2]
    [copy s] [copy next s] [copy/part s 3] [copy/part skip s 3 -2] [copy/part s 0] [copy tail s] [copy/deep s]
    [equal? s s] [same? s s] [same? s next s] [s = copy s] [s = next s]
    [to block! s] [length? to block! next s]
]
foreach c cases [run-both c]
print ["compared" length? cases "cases"]    ;== compared 126 cases

; ---- list-only behaviour --------------------------------------------------------
l: make list! [1 2 3]
print [first back next next l  first back tail l  length? l  index? tail l]   ;== 2 3 3 4
; a removed position raises past-end, head still works
m: l
r: remove m
print [mold r error-of [next m] mold head m mold head l]  ;== make list! [2 3] script/past-end make list! [2 3] make list! [2 3]
; freed nodes are reused before the series grow
l: make list! [a b c d]
l: remove/part l 2
insert l [x y]
print mold head l                              ;== make list! [x y c d]
l: make list! []
insert/dup l [a b] 3
print [length? head l mold head l]             ;== 6 make list! [a b a b a b]
; make from none, an integer, a block from its index, a list from its node
print [mold make list! none mold make list! 10 mold make list! next [1 2 3] mold make list! next make list! [4 5 6]]
;== make list! [] make list! [] make list! [2 3] make list! [5 6]
print error-of [make list! "abc"]              ;== script/invalid-arg
print [mold to list! [a b] mold to list! "a b"] ;== make list! [a b] make list! [a b]
; path with a missing selector or one in the last node
l: make list! [a 1 b 2]
print [l/a l/b error-of [l/c] error-of [l/2/x] error-of [l/b: 1 l/zz: 3]] ;== 1 2 script/invalid-path script/cannot-use script/invalid-path
; where the list's rules differ from a block's: skip by logic (true 1, false 0),
; last from the tail, poke past the end
print [index? skip make list! [1 2 3] true index? skip make list! [1 2 3] false last tail make list! [1 2 3]]
;== 2 1 3
print [error-of [poke make list! [1 2] 3 'z] error-of [poke make list! [1 2] 0 'z] error-of [last make list! []]]
;== script/past-end script/past-end script/past-end
; poke answers the list; beyond the end raises past-end
print [mold poke make list! [1 2] 2 'z error-of [poke make list! [1 2] 3 'z]]  ;== make list! [1 z] script/past-end
; comparison with another datatype
print [equal? make list! [1] [1] not-equal? make list! [1] [1] error-of [lesser? make list! [1] [1]]]
;== false true script/expect-set
print [lesser? make list! [1 2] make list! [1 3] greater? make list! [1 2 3] make list! [1 2]]   ;== true true
print [error-of [sort make list! [2 1]] error-of [trim make list! [1]]] ;== script/cannot-use script/cannot-use
; /part with a list position: back to an earlier node moves the current node
l: make list! [1 2 3 4 5]
p: next l
q: skip l 3
print [mold copy/part p q mold copy/part q p]  ;== make list! [2 3] make list! [2 3]
print error-of [copy/part l [1]]               ;== script/invalid-part
; random: /only picks one value, otherwise a shuffled new list of the same values
print [random/only make list! [7] random/only tail make list! [7]]   ;== 7 none
print length? random make list! [1 2 3 4]      ;== 4
print mold sort to block! random make list! [1 2 3 4]   ;== [1 2 3 4]
; a list in a block, and construction syntax
print mold load mold/all skip make list! [a b c] 2   ;== make list! [c]
print mold/all make list! [1 [2] "three"]     ;== #[list! [1 [2] "three"]]
; reverse relinks the nodes: the result starts at the old last node, and a
; position stays on its node
l: make list! [1 2 3 4]
r: reverse l
print [mold r mold head r mold l]                ;== make list! [4 3 2 1] make list! [4 3 2 1] make list! [1]
print [mold head reverse/part head r 2 mold reverse next make list! [1 2 3] error-of [reverse/part l 0]]
;== make list! [3 4 2 1] make list! [3 2] script/out-of-range

; ---- list edge cases -------------------------------------------------------------

l: make list! [1 2 3]
probe first back next next l            ;== 2
probe first back tail l                 ;== 3
probe length? l                         ;== 3
probe index? tail l                     ;== 4

; removing the first node: the old position is gone, head still works
l: make list! [1 2 3]
probe remove l                          ;== make list! [2 3]
probe head l                            ;== make list! [2 3]
probe error-of [next l]                 ;== script/past-end
probe error-of [first l]                ;== script/past-end

; insert at the tail appends; /dup repeats the whole value
l: make list! [1 2 3]
probe head insert tail l 4              ;== make list! [1 2 3 4]
probe length? head insert/dup l [a b] 3 ;== 10
l: make list! [1 2 3]
r: remove l
insert r 'z
probe head r                            ;== make list! [z 2 3]

; change/part with one value replaces two
l: make list! [1 2 3]
probe change/part l 9 2                 ;== make list! [3]
probe head l                            ;== make list! [9 3]

; skip truncates, at 0 stays, pick 0 is none
l: make list! [1 2 3]
probe first skip l 1.9                  ;== 2
p: next l
probe first at p 0                      ;== 2
probe pick l 0                          ;== none

; /skip tries only every second position, also after a partial match
probe find/skip make list! [x a a b] [a b] 2 ;== make list! [a b]
probe find/skip make list! [a a b c] [a b] 2 ;== none
probe find/skip make list! [a b x a b a b] [b x] 2 ;== none

; a negative part walks back
probe copy/part at make list! [1 2 3 4] 3 -1 ;== make list! [2]

; a list holding lists molds whole: the block each list is read into for
; mold is kept while its values are molded (they make blocks of their own)
l: make list! [[a] "x"]
probe make list! reduce [l l]           ;== make list! [make list! [[a] "x"] make list! [[a] "x"]]
print mold/all make list! reduce [l next l make list! reduce [l]] ;== #[list! [#[list! [[a] "x"]] #[list! [[a] "x"] 2] #[list! [#[list! [[a] "x"]]]]]]
print form make list! reduce [l l]      ;== a x a x

; remove-each that removes the first record: the result is on a live node,
; a variable left on the removed node raises past-end (as after remove)
l: make list! [1 2 3 4] r: remove-each x l [odd? x]
print [mold r mold head r error-of [mold l]]     ;== make list! [2 4] make list! [2 4] script/past-end
l: make list! [1 2 3] r: remove l
print [mold r error-of [mold l]]                 ;== make list! [2 3] script/past-end

; reduce of a list: its values from its position, a list again
x: 2
probe reduce make list! [x + 1 "a"]                ;== make list! [3 "a"]
probe reduce next make list! [1 x + 1 "a"]         ;== make list! [3 "a"]
probe reduce make list! []                         ;== make list! []
