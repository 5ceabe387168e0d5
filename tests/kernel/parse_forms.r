Tovra [Title: "Parse: rule blocks entered again must see every change"]

; Each row changes something a rule step depends on (a word's value, the
; block's cells or bindings, its node) between or during entries of the
; same rule block, and must give what reading the rules afresh gives: a
; rule engine that kept anything of a block from one entry to the next
; would show it here.  Rows parse more than once or enter a sub-rule block
; many times.

run-table "words re-set while the rules run" [
    [r: "a" n: 0 parse "aab" [some [r (n: n + 1 if n = 2 [r: "b"])]]] true
    [cs: charset "a" n: 0 parse "aab" [some [cs (n: n + 1 if n = 2 [cs: charset "b"])]]] true
    [x: "a" parse "ab" [x (x: "b") x]] true
    [x: "b" parse "aa" [copy x "a" x]] true
    [x: 'b parse [a a] [set x word! x]] true
    [k: 2 parse "aaa" [some [k "a" (k: 1)]]] true
    [w: 1 parse "ab" [(w: "a") w "b"]] true
    [w: "a" parse "1b" [(w: 1) w "b"]] false
    [t: "c" parse "abcd" [(t: "b") thru t "cd"]] true
    [t: "c" parse "abcd" [(t: 'x) to t]] [error script/invalid-arg]
    [sub: [integer!] parse [[1] [a]] [into sub (sub: [word!]) into sub]] true
    [sub: ["a" (sub: ["b"] recycle) "c"] reduce [parse "ac" [sub] parse "b" [sub]]] [true true]
    [m: 2 reduce [parse "aa" [m "a"] (m: 3 parse "aa" [m "a"]) parse "aaa" [m "a"]]] [true false true]
    [x: "a" r: [x] reduce [parse "a" r (x: "b" parse "a" r) parse "b" r]] [true false true]
    [x: "a" r: [x] reduce [parse "a" r (unset 'x error-of [parse "a" r])]] [true script/no-value]
]
;== words re-set while the rules run 15 cases

run-table "the rule block written while it runs" [
    [r: ["a" (change next next r "c") "b"] reduce [parse "ac" r parse "ac" r r/3]] [true true "c"]
    [r: ["a" (insert tail r "c") "b"] reduce [parse "abc" r length? r]] [true 4]
    [r: ["a" (clear next next r) "b"] reduce [parse "a" r parse "ab" r]] [true false]
    [sub: ["x" (poke sub 1 "y")] parse "xy" [some sub]] true
    [sub: ["a"] n: 0 parse "aabb" [some [sub (n: n + 1 if n = 2 [change sub "b"])]]] true
    [sub: ["a"] parse "aab" [some [sub (if "a" = first sub [append sub [| "b"]])]]] true
    [r: ["a" (remove back tail r) "b" "c"] reduce [parse "ab" r parse "a" r]] [true true]
    [r: copy [] s: copy "" reduce [loop 20 [append r "a" append s "a" if not parse s r [break/return false]] true]] [none true]
    [r: ["x" (r/1: "y")] reduce [parse "x" r parse "y" r parse "x" r]] [true true false]
]
;== the rule block written while it runs 9 cases

run-table "recursion into the same rules" [
    [nest: ["(" any nest ")" | "x"] reduce [parse "(x(x)x)" nest parse "((x)" nest parse "(((x)))" nest]] [true false true]
    [rb: ["a" opt rb (if tail? skip rb 4 [append rb "b"])] reduce [parse "aab" rb length? rb]] [false 5]
    [rb: ["a" opt rb "b"] reduce [parse "aabb" rb parse "aab" rb]] [true false]
    [n: 0 rb: ["a" (n: n + 1 if n = 2 [rb/1: "b"]) opt rb] reduce [parse "aaa" rb rb/1]] [false "b"]
]
;== recursion into the same rules 4 cases

run-table "bindings, entry points and inputs" [
    [w: "a" c: context [w: "b"] r: [w] reduce [parse "a" r (bind r c parse "b" r) parse "a" r]] [true true false]
    [r: ["a" "b"] reduce [parse "b" next r parse "ab" r parse "b" next r]] [true true true]
    [r: ["a" "b"] reduce [parse "a b" r parse/all "a b" r parse/case "A b" r parse "A b" r parse/all/case "ab" r]] [true false false true true]
    [r: ["a" | integer!] reduce [parse "a" r parse ["a"] r parse [1] r parse "12" r parse [a] r]] [true true true true false]
    [r: [thru #b] reduce [parse "ab" r parse [a #b] r parse "ab" r]] [true true true]
    [r: [to <b> "<b>x"] reduce [parse "a<b>x" r parse "a<b>x" r]] [true true]
    [r: ['a word!] reduce [parse [a b] r error-of [parse "ab" r] parse [a b] r]] [true script/invalid-arg true]
]
;== bindings, entry points and inputs 7 cases

run-table "rules read only when reached" [
    [parse "a" ["a" | never-set-word]] true
    [error-of [parse "b" ["a" | never-set-word]]] script/no-value
    [parse "a" ["a" | some]] true
    [error-of [parse "b" ["a" | some]]] script/invalid-arg
    [r: ["a" | copy 1 "b"] reduce [parse "a" r error-of [parse "b" r]]] [true script/invalid-arg]
    [r: ["a" | set x "b"] reduce [parse "a" r error-of [parse "b" r]]] [true script/invalid-arg]
    [r: ["a" | to] reduce [parse "a" r error-of [parse "b" r]]] [true script/invalid-arg]
    [o: context [p: "b"] r: ["a" | o/p] reduce [parse "a" r parse "b" r (o/p: "c" parse "c" r)]] [true true true]
]
;== rules read only when reached 8 cases

; A rule block entered a second time under one stamp runs from prepared
; steps; each row enters its blocks several times so that later entries and
; the changes made between or during them meet those steps.
run-table "prepared steps, word values changed" [
    [w: charset "a" n: 0 parse "aaaab" [some [w (n: n + 1 if n = 2 [w: 2]) "a" | "b"]]] true
    [w: charset "a" n: 0 reduce [parse "aaab" [some [w (n: n + 1 if n = 2 [w: #"b"])]] n]] [false 2]
    [w: charset "a" n: 0 reduce [parse "aab" [some [w (n: n + 1 if n = 1 [w: "ab"])]] n]] [true 2]
    [w: charset "ab" n: 0 parse "abab" [some [copy x some w (n: n + 1 if n = 1 [w: [skip skip]]) | skip]]] true
    [w: charset "a" r: [copy x any w] reduce [parse "aa" r x (w: charset "b" parse "bb" r) x (w: 2 error-of [parse "aa" r])]] [true "aa" true "bb" script/invalid-arg]
    [w: charset "a" r: [some w] reduce [parse "aa" r parse "aa" r parse [a a] r (w: 'a parse [a a] r) (w: [word!] parse [a b] r)]] [true true false true true]
    [w: charset "a" r: [some w] reduce [parse "aa" r parse "aa" r (unset 'w error-of [parse "aa" r])]] [true true script/no-value]
    [o: context [w: charset "a"] r: bind [some w] o reduce [parse "aa" r parse "aa" r (o/w: charset "b" parse "bb" r)]] [true true true]
    [c: #"a" r: [some c opt c any c] reduce [parse "aa" r parse/case "aA" r parse "aA" r (c: charset "b" parse "bb" r)]] [true false true true]
    [x: charset "a" r: [opt x "b"] reduce [parse "ab" r parse "b" r parse "ab" r (x: "a" parse "ab" r) (x: 1 error-of [parse "ab" r])]] [true true true true script/invalid-arg]
    [n: 0 sub: [some w (n: n + 1 if n = 2 [poke sub 2 'v]) skip] w: charset "a" v: charset "b" reduce [parse "a,a,bb,b," [some sub] n]] [true 4]
]
;== prepared steps, word values changed 11 cases

; The last row's block is entered at its head and, from a paren, at its
; 65th cell: both find the same place among the kept forms, and the form
; in use must not be taken for the other entry.
run-table "prepared steps, inputs, captures and the block written" [
    [r: [set x skip] reduce [parse [a] r parse [b] r x error-of [parse "a" r]]] [true true b script/invalid-arg]
    [r: [copy x skip skip] reduce [parse [a b] r parse "ab" r x parse "a b" r x parse/all "a b" r x parse [a] r]] [true true "a" true "a" false "a" false]
    [r: [skip] reduce [parse "a" r parse "a" r parse [1] r parse "" r parse [] r parse "  a" r parse/all " a" r]] [true true true false false true false]
    [r: [(n: n + 1) "a"] n: 0 reduce [parse "a" r parse "a" r parse "b" r n]] [true true false 3]
    [n: 0 r: [some ["a" (n: n + 1)] | "b"] reduce [parse "aa" r parse "b" r parse "aab" r n]] [true true false 4]
    [r: [any [copy x [some "a" | "b"] (append s x)]] s: copy "" reduce [parse "aab" r parse "aaba" r s]] [true true "aabaaba"]
    [n: 0 sub: [copy x skip (n: n + 1 if n = 2 [poke sub 5 "z"]) skip] reduce [parse "a,b,c," [some sub] x n sub/5]] [false "b" 2 "z"]
    [n: 0 sub: [copy x skip (n: n + 1 if n = 2 [poke sub 5 'skip]) "," | skip] reduce [parse "a,bcd,e," [some sub] x n]] [true "e" 4]
    [m: 0 s: copy [copy x skip (if x = "c" [parse "a" at s 65 parse "a" at s 65]) "z" | skip |] while [65 > length? s] [append s "q"] loop 8 [append s [(m: m + 1)]] reduce [parse "abcd" [some s] x m]] [true "d" 0]
]
;== prepared steps, inputs, captures and the block written 9 cases

run-table "prepared steps, values as written, word values and charsets" [
    [d: charset "0123456789" a: charset "ab" r: [some [some d | some a]] reduce [parse/all "1a2b" r parse/all "1a2b" r (insert a "c" parse/all "1c" r) (insert d "x" parse/all "x1c" r) (remove/part a "a" parse/all "1a" r) parse/all "y" r]] [true true true true false false]
    [cs: reduce [charset "a" charset "b" charset "c" charset "d" charset "e" charset "f"] set [c1 c2 c3 c4 c5 c6] cs r: [some [some c1 | some c2 | some c3 | some c4 | some c5 | some c6]] reduce [parse/all "abcdefaabbffeeddcc" r parse/all "fedcbaf" r (insert c6 "z" parse/all "zfz" r) (remove/part c1 "a" parse/all "ba" r)]] [true true true false]
    [r: [some "ab" opt "c" any #"d" "e"] reduce [parse "ababcdde" r parse "abab" r parse "abe" r parse/case "ABe" r parse "ABe" r parse "e" r]] [true false true false true false]
    [r: [some <b> opt #x any %f] reduce [parse "<b><b>xff" r parse "<b>x" r parse "<b>" r parse "x" r]] [true true true false]
    [r: [some 'x opt "s" any 2.5 integer!] reduce [parse [x x "s" 2.5 2.5 1] r parse [x 1] r parse [y 1] r parse [x "t" 1] r]] [true true false false]
    [r: [2 "a" some "b" 1 2 "c"] reduce [parse "aabbc" r parse "aabcc" r parse "abc" r parse "aab" r error-of [parse "bb" [some 2 "b"]] parse [a a] [2 'a] parse [a a] [2 'a]]] [true true false false script/invalid-arg true true]
    [w: "ab" r: [some w "c"] reduce [parse "ababc" r parse "ababc" r (w: #"a" parse "aac" r) (w: 2 error-of [parse "aac" r]) (w: <a> parse "<a>c" r) (w: 'a parse [a a "c"] r)]] [true true true script/invalid-arg true true]
    [w: "a" r: [some w] reduce [parse "aa" r parse "aa" r (w: [some "b"] parse "bb" r) (w: first [("x")] parse "" r) (w: none parse "" r) (w: http://a error-of [parse "http://a" r])]] [true true true true true script/invalid-arg]
    [w: integer! r: [some w] reduce [parse "12" r parse "12" r parse [1 2] r (w: number! parse [1 2.5] r) (w: 'a parse [a a] r) (w: "a" parse ["a"] r)]] [true true true true true true]
    [n: 0 r: [some [w (n: n + 1 if n = 2 [w: "b"])]] w: "a" reduce [parse "aabb" r n]] [true 4]
    [o: context [p: 'a q: [integer!]] r: [some o/p o/q] reduce [parse [a a 1] r parse [a a 1] r (o/p: 'b parse [b 2] r) parse [a 1] r]] [true true true false]
]
;== prepared steps, values as written, word values and charsets 11 cases

; The collector frees rule blocks that held kept steps; their nodes are
; reused for blocks made the same way (the same change stamp), which must
; not inherit the steps.  The blocks of the first loop are freed together
; by the second recycle, and the second loop, keeping its blocks, takes
; their nodes again.
recycle
loop 300 [parse "a" copy ["a"]]
recycle
n: 0
kept: copy []
loop 3000 [r: copy ["b"] if parse "b" r [n: n + 1] append/only kept r]
probe n                                 ;== 3000
kept: r: none
