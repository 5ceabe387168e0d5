Tovra [Title: "Parse: rule blocks over text and blocks"]

; Each table row is a block of code and the value it should give; a raised
; error is written [error code].  Only mismatches print, then the count.


digit: #[bitset! #{000000000000FF03000000000000000000000000000000000000000000000000}]
abc: #[bitset! #{0000000000000000000000000E00000000000000000000000000000000000000}]
low: #[bitset! #{FF}]     ; only the characters 0-7

run-table "text values" [
    [parse "abc" ["abc"]] true
    [parse "abc" ["ABC"]] true
    [parse/case "abc" ["ABC"]] false
    [parse "aB" [#"A" #"b"]] true
    [parse/case "aB" [#"A" #"b"]] false
    [parse "abc" ["a" "" "bc"]] true
    [parse "ab" ["abc"]] false
    [parse #{4142} [#{41} #{42}]] true
    [parse #{4142} [#{41}]] false
    [parse #{0141} [#{41}]] true
    [parse/all #{0141} [#{41}]] false
    [parse "x@y.z" [x@y.z]] true
    [parse "abc" [#abc]] true
    [parse "a.txt" [%a.txt]] true
    [parse "<b>x" [<b> "x"]] true
    [parse "b" [<b>]] false
    [parse "123x" [integer! "x"]] true
    [parse "x" [integer! "x"]] false
    [parse "x" [string! "x"]] true
    [parse "a" [none "a" none]] true
    [parse "123" [some digit]] true
    [parse "12a" [some digit]] false
    [parse "cab" [3 abc]] true
    [parse "a" [low]] false
    [parse "" []] true
    [parse "a" []] false
    [parse next "xab" ["ab"]] true
]
;== text values 27 cases

run-table "whitespace" [
    [parse "a b" ["a" "b"]] true
    [parse/all "a b" ["a" "b"]] false
    [parse "  a^-b" ["a" "b"]] true
    [parse "a^/b" ["a" "b"]] false
    [parse "a^/b" ["a" newline "b"]] true
    [parse " a" [" a"]] false
    [parse/all " a" [" a"]] true
    [parse "a  b" [skip skip]] true
    [parse/all "a  b" [skip skip]] false
    [parse "a  " ["a" end]] true
    [parse/all "a  " ["a" end]] false
]
;== whitespace 11 cases

run-table "skip end to thru" [
    [parse "ab" [skip skip end]] true
    [parse "ab" [skip end]] false
    [parse "" [end]] true
    [parse "abc" [to "c" end]] false
    [parse "abc" [thru "c" end]] true
    [parse "abc" [to end]] true
    [parse "abc" [thru end]] false
    [parse "abc" [to #"b" "bc"]] true
    [parse "abc" [thru #"B" "c"]] true
    [parse/case "abc" [thru #"B" "c"]] false
    [parse "aBc" [to "bc" "BC"]] true
    [parse "abc" [to "x" to end]] false
    [parse "abcd" [to 3 "cd"]] true
    [parse "abcd" [thru 3 "cd"]] true
    [parse "ab" [to 10]] true
    [parse "a<b>c" [thru <b> "c"]] true
    [parse "a#bc" [thru #b "c"]] true
    [parse "abc" [to [x]]] [error script/invalid-arg]
    [parse "abc" [to 1.5]] [error script/invalid-arg]
    [parse "abcabc" [2 thru "c"]] true
]
;== skip end to thru 20 cases

run-table "repetition" [
    [parse "aaa" [some "a"]] true
    [parse "aaa" [2 "a"]] false
    [parse "aaa" [3 "a"]] true
    [parse "aaa" [2 3 "a"]] true
    [parse "aaa" [4 5 "a"]] false
    [parse "aaa" [any "b" 3 "a"]] true
    [parse "aaa" [opt "b" some "a"]] true
    [parse "aaa" [opt "a" opt "a" "a" "a"]] false
    [parse "aaa" [some "a" "a"]] false
    [parse "" [some "a"]] false
    [parse "" [any "a"]] true
    [parse "aaa" [0 "a" to end]] true
    [n: 2 parse "aa" [n "a"]] true
    [n: 1 m: 2 parse "aa" [n m "a"]] true
    [n: 2 parse "abc" [n skip "c"]] true
    [n: 3 parse "ab" [n skip]] false
    [n: 1 m: 2 parse "aab" [n m "a" skip]] true
    [n: 2 parse "abcabc" [n thru "c"]] true
    [parse "a" [some no-value-here]] [error script/no-value]
    [parse "a" [some]] [error script/invalid-arg]
    [parse "a" [some copy x "a"]] [error script/invalid-arg]
    [parse "a" [2]] [error script/invalid-arg]
]
;== repetition 22 cases

; with /all a run of single characters is matched byte by byte at once:
; short and full bitsets, bytes past a short one, case, counts, captures
non-comma: complement charset ","
run-table "runs of characters" [
    [parse/all "cabx" [some abc "x"]] true
    [parse/all "cab^(ff)" [some abc skip]] true
    [parse/all "^(01)^(07)^(08)" [some low skip]] true
    [parse/all "^(01)^(ff)" [some low]] false
    [parse/all "a1,b" [copy x some non-comma "," to end] x] "a1"
    [parse/all "12,34" [copy x any digit skip copy y any digit] reduce [x y]] ["12" "34"]
    [parse/all "aAab" [some #"a" "b"]] true
    [parse/all/case "aAab" [some #"a" to end]] true
    [parse/all/case "aAab" [copy x some #"a" to end] x] "a"
    [parse/all "aaaa" [2 3 #"a" copy x to end] x] "a"
    [parse/all "aaaa" [2 3 skip copy x to end] x] "a"
    [parse/all "ab" [3 skip]] false
    [parse/all "" [copy x any abc] x] none
    [parse/all "ab" [0 skip copy x 2 skip] x] "ab"
]
;== runs of characters 14 cases

run-table "no endless repetition" [
    [parse "" [any none]] true
    [parse "abc" [some end]] false
    [parse "" [some end]] true
    [parse "abc" [any none to end]] true
    [parse "abc" [any [opt "z"] to end]] true
    [parse "a a" [any [none] "a" any none "a"]] true
    [parse "" [3 none]] true
    [n: 0 parse "" [some (n: n + 1)] n] 1
    [n: 0 parse "" [3 (n: n + 1)] n] 3
]
;== no endless repetition 9 cases

run-table "alternatives and backtracking" [
    [parse "ab" ["x" | "a" "b"]] true
    [parse "ab" ["x" | "y"]] false
    [parse "abc" ["ab" "x" | "a" "bc"]] true
    [parse "abcd" [["abc" | "ab"] "cd"]] false
    [parse "abcd" [["ab" | "abc"] "cd"]] true
    [parse "ab" [["a" "x" | "a"] "b"]] true
    [parse "aab" [some ["a" | "b"]]] true
    [parse "abab" [some ["ab" | "a"]]] true
    [parse "aab" [some "a" "c" | 2 "a" "b"]] true
    [parse "ab" ["a" | "a" "b"]] false
    [parse "ab" [|]] false
]
;== alternatives and backtracking 11 cases

run-table "break" [
    [parse "aaab" [some ["a" | break] "b"]] true
    [parse "aaa" [copy x some ["a" break] to end] x] "a"
    [parse "ab" ["a" break "x"]] false
    [parse [[1 x] 2] [into [integer! break] integer!]] false
]
;== break 4 cases

run-table "parens" [
    [x: 0 parse "ab" ["a" (x: 1) "b"] x] 1
    [x: 0 parse "ab" ["x" (x: 1) | "ab"] x] 0
    [c: 0 parse "aaa" [some ["a" (c: c + 1)]] c] 3
    [f: func [] [parse "a" [(return 5)] 6] f] 5
    [catch [parse "a" [(throw 7)] 8]] 7
    [parse "a" [(1 / 0)]] [error math/zero-divide]
    [s: "abc" parse s [(clear s) end]] true
    [s: "abcdef" parse s [3 skip p: (clear s) :p end]] true
    [s: "abc" parse s [skip (remove s) "c"]] true
    [r: [["a" (clear r recycle) "b" (recycle) "c"]] parse "abc" r] true
    [s: [[x y z]] parse s [into ['x (clear s recycle) 'y 'z]]] true
    [p: quote (p: none recycle n: 1) parse "" [p]] true
]
;== parens 12 cases

; A paren, a lone skip and a repeated charset or character read where they
; stand, whitespace passed over first unless /all.
run-table "paren skip and charset steps" [
    [parse "a  b" [skip (x: 1) p: skip] index? p] 4
    [parse/all "a  b" [skip (x: 1) p: to end] index? p] 2
    [parse "a  b" [skip copy x (1) to end] x] none
    [parse "a b" [skip (x: 1) skip]] true
    [parse "a " [skip skip]] false
    [parse "a " [skip]] false
    [parse "a  b" [skip copy x skip] x] "b"
    [parse/all "a  b" [skip copy x skip to end] x] " "
    [parse/all "a" [skip skip]] false
    [parse "" [skip]] false
    [parse [1 2] [skip (x: 5) skip] x] 5
    [parse [a b] [copy x (1) to end] x] none
    [parse [a b] [skip copy x skip] x] [b]
    [f: charset "a" parse "aabb" [some f (f: charset "b") some f]] true
    [f: #"a" parse "aAb" [some f (f: "b") f]] true
    [f: #"a" parse/case "aAb" [some f skip "b"]] true
    [f: charset "a" parse "a a" [some f]] true
    [f: charset "a" parse/all "a a" [some f]] false
    [f: charset "a" parse "b" [any f skip]] true
    [f: [some "a"] parse "aa" [f]] true
    [f: charset "a" parse "aab" [copy x some f skip] x] "aa"
    [n: 0 parse "ab" [some [skip (n: n + 1)]] n] 2
    [x: 0 loop 2 [x: x + 1 parse "ab" [skip (break) "x"]] x] 1
    [catch [parse "ab" [skip (throw 3) "x"]]] 3
]
;== paren skip and charset steps 24 cases

; A charset changed in place between two scans is read as it is now; two
; charsets in turn are each read as their own.
run-table "charsets changed and alternated" [
    [f: complement charset "b" parse/all "aab" [some f (insert f #"b") some f]] true
    [f: complement charset "b" parse/all "aaaa" [2 f (clear f) some f]] false
    [f: complement charset "b" parse/all "aaaa" [2 f (clear f) any f 2 skip]] true
    [f: complement charset "b" g: complement charset "a" parse/all "aabbaa" [some f some g some f]] true
    [f: complement charset "b" g: complement charset "a" parse/all "aabbaa" [some f some f some g]] false
    [f: complement charset "b" parse/all "aab" [some f (f: complement charset "a") some f]] true
    [f: complement charset "b" parse "a a b" [some f (insert f #"b") some f]] true
]
;== charsets changed and alternated 7 cases

run-table "positions" [
    [parse "abc" [skip p: to end :p "bc"]] true
    [parse "abc" [skip p: to end] index? p] 2
    [parse "abc" [skip p: to end] head? p] false
    [parse #{4142} [skip p: to end] p] #{42}
    [x: "zz" parse "abc" [:x]] [error script/invalid-arg]
    [x: next "abc" parse "abc" [:x]] [error script/invalid-arg]
    [s: "abc" x: [1] parse s [:x]] [error script/invalid-arg]
    [s: "abcd" parse s [p: 2 skip :p 4 skip]] true
]
;== positions 8 cases

run-table "copy and set" [
    [parse "abc" [copy x to "c" skip] x] "ab"
    [parse "abc" [copy x any "z" to end] x] none
    [parse "abc" [copy x to "a" to end] x] none
    [parse "a b c" [copy x to end] x] "a b c"
    [parse "  ab" [copy x "ab"] x] "ab"
    [parse "abc" [copy x 2 skip to end] x] "ab"
    [parse #{4142} [copy x skip to end] x] #{41}
    [parse "ab" [copy x ["a" | "b"] copy y skip] reduce [x y]] ["a" "b"]
    [x: 1 parse "ab" ["z" copy x skip | skip skip] x] 1
    [parse "a" [set x skip]] [error script/invalid-arg]
    [parse "a" [copy "a"]] [error script/invalid-arg]
    [pw: 1 protect 'pw parse "a" [copy pw skip]] [error script/locked-word]
]
;== copy and set 12 cases

run-table "sub-rules by word" [
    [d: [some digit] parse "12.34" [d "." d]] true
    [expr: ["(" expr ")" | "x"] parse "((x))" expr] true
    [expr: ["(" expr ")" | "x"] parse "((x)" expr] false
    [r: "ab" parse "ab" [r]] true
    [o: make object! [r: ["a" "b"]] parse "ab" o/r] true
    [o: make object! [r: ["a" "b"]] parse "abab" [2 o/r]] true
    [parse "a" [undefined-rule-word]] [error script/no-value]
    [parse "http://x" [http://x]] [error script/invalid-arg]
    [parse "a" ['a]] [error script/invalid-arg]
    [parse "1" [1.5]] [error script/invalid-arg]
    [parse "a" [into ["a"]]] [error script/invalid-arg]
]
;== sub-rules by word 11 cases

run-table "block input" [
    [parse [a 1 "b"] [word! integer! string!]] true
    [parse [a 1 "b"] ['a integer! to end]] true
    [parse [a 1 "b"] ['b integer! to end]] false
    [parse [A] ['a]] true
    [parse [a:] ['a]] false
    [parse [a 1 "b"] [any-word! number! any-string!]] true
    [parse [1.5 2] [2 number!]] true
    [parse [x] [number!]] false
    [parse ["ABC" #"c"] ["abc" #"C"]] true
    [parse/case ["ABC"] ["abc"]] false
    [parse [x/y] ['x/y]] true
    [parse [x/z] ['x/y]] false
    [parse [a] [none 'a none]] true
    [parse [1 2 3] [set x integer! copy y to end] reduce [x y]] [1 [2 3]]
    [parse [1 2] [set x some integer!] x] 1
    [parse [] [set x any integer!] x] none
    [parse [a b c] [skip p: to end] p] [b c]
    [parse [a b c d] [to 'c 'c 'd]] true
    [parse [a b c d] [thru 'c 'd]] true
    [parse [1 "x" 2] [thru "x" integer!]] true
    [parse [a b] [thru 'z]] false
    [parse [a b c] [to 3 'c]] true
    [parse [a b] [to end]] true
    [parse [a b] [thru end]] false
    [parse [a b] [skip skip end]] true
    [parse make hash! [1 2] [some integer!]] true
    [parse first [(1 2)] [2 integer!]] true
    [parse make list! [1 2] [some integer!]] true
    [parse make list! [1 x] [copy y some integer! to end] y] [1]
    [parse [a B c] [thru 'b 'c]] true
    [parse/case [a B c] [thru 'b 'c]] false
    [parse [a 1] [to integer! skip]] true
]
;== block input 32 cases

run-table "into" [
    [parse [[1 2]] [into [some integer!]]] true
    [parse [[1 "a"]] [into [some integer!]]] false
    [parse [1] [into [integer!]]] false
    [parse [(1 2)] [into [2 integer!]]] true
    [parse [a/b] [into ['a 'b]]] true
    [parse [[1] [2]] [2 into [integer!]]] true
    [parse [[[x]]] [into [into ['x]]]] true
    [parse [[1]] [into integer!]] [error script/invalid-arg]
    [parse [[1 2]] [into [integer!]]] false
]
;== into 9 cases

run-table "split" [
    [parse "a,b;c" none] ["a" "b" "c"]
    [parse "a, ,b" ","] ["a" "" "b"]
    [parse "a,,b" ","] ["a" "" "b"]
    [parse ",a" ","] ["" "a"]
    [parse "a," ","] ["a"]
    [parse "a,b," ","] ["a" "b"]
    [parse "" none] []
    [parse "   " none] []
    [parse "a b c" none] ["a" "b" "c"]
    [parse "a^/b" none] ["a" "b"]
    [parse " a , b " ","] ["a" "b"]
    [parse/all "a b,c" ","] ["a b" "c"]
    [parse/all " a" ","] [" a"]
    [parse/all "a^/b" ","] ["a^/b"]
    [parse {"a,b",c} ","] ["a,b" "c"]
    [parse {"ab} ","] ["ab"]
    [parse {"",x} ","] ["" "x"]
    [parse "a|b" "|"] ["a" "b"]
    [parse "a;b" ","] ["a;b"]
    [parse next "a,b" ","] ["" "b"]
    [parse "a-b+c" next "+-"] ["a" "b+c"]
    [parse #{612C62} ","] ["a" "b"]
    [parse [a] none] [error script/expect-set]
    [parse [a] ","] [error script/expect-set]
]
;== split 24 cases

; Nesting: the depth limit is an error, never a crash.
nest: func [n /local r] [r: copy [] loop n - 1 [r: reduce [r]] r]
run-table "depth" [
    [parse "" nest 512] true
    [parse "" nest 513] [error script/limit-hit]
    [r: ["a" r | "a"] parse "aaa" r] true
    [r: ["a" r | "a"] parse head insert/dup copy "" "a" 600 r] [error script/limit-hit]
    [r: [r] parse "a" r] [error script/limit-hit]
    [r: [into r] parse [[[[]]]] r] false
]
;== depth 6 cases
e: disarm try [parse "" nest 513]
print [e/code e/id mold e/arg1]     ;== 330 limit-hit parse

; ---- parse dialect edge cases ----------------------------------------------------

; whitespace is skipped unless /all
probe parse "a b" ["a" "b"]             ;== true
probe parse/all "a b" ["a" "b"]         ;== false

; to, thru and end
probe parse "abc" [to "c" end]          ;== false
probe parse "abc" [thru "c" end]        ;== true
probe parse "abc" [to end]              ;== true

; repetition
probe parse "aaa" [some "a"]            ;== true
probe parse "aaa" [2 "a"]               ;== false
probe parse "aaa" [2 3 "a"]             ;== true
probe parse "aaaa" [2 3 "a"]            ;== false

; alternatives
probe parse "ab" ["x" | "a" "b"]        ;== true
probe parse "ab" ["x" | "y"]            ;== false

; copy
x: 0 parse "abc" [copy x to "c" skip] probe x ;== "ab"
x: 0 parse "abc" [copy x any "z" to end] probe x ;== none

; block input
probe parse [a 1 "b"] [word! integer! string!] ;== true
probe parse [a 1 "b"] ['a integer! to end] ;== true
probe parse [[1 2]] [into [some integer!]] ;== true
probe parse [[1 x]] [into [some integer!]] ;== false

; splitting
probe parse "a,b;c" none                ;== ["a" "b" "c"]
probe parse "a, ,b" ","                 ;== ["a" "" "b"]

; nesting limit: 512 rule blocks deep work, 513 raise limit-hit
deep: func [n /local r] [r: [] loop n - 1 [r: reduce [r]] r]
probe error-of [parse "" deep 512]      ;== none
e: disarm try [parse "" deep 513]
probe reduce [error-name e e/arg1]      ;== [script/limit-hit parse]

; datatype rules on text
probe parse "123x" [integer! "x"]       ;== true

; ---- trace shows each rule tried and the input where it stands ----------------
digit: charset "0123456789"
trace true
parse "1 b" [skip (x: 1) some digit | skip some ["b"]]
trace false
;== Result: (unset)
;== Trace:  parse (word)
;== Trace:  "1 b" (string)
;== Trace:  [skip (x: 1) some digit | skip some ["b"]] (block)
;== Match: skip
;== Input: 1 b
;== Match: (x: 1)
;== Input: b
;== Trace:  x: (set-word)
;== Trace:  1 (integer)
;== Match: digit
;== Input: b
;== Recover: skip
;== Match: skip
;== Input: 1 b
;== Match: ["b"]
;== Input: b
;== Match: "b"
;== Input: b
;== Match: ["b"]
;== Input: 
;== Match: "b"
;== Input: 
;== Result: true (logic)
;== Trace:  trace (word)
;== Trace:  false (word)

; Trace turned on by a paren of a rule block entered again: the rules after
; it, and the later entries, are traced as the first entry's would be.
n: 0
sub: [(n: n + 1 if n = 2 [trace true]) some digit ","]
parse/all "1,2," [some sub]
trace false
;== Result: (unset)
;== Result: (unset)
;== Match: digit
;== Input: 2,
;== Match: digit
;== Input: ,
;== Match: ","
;== Input: ,
;== Match: sub
;== Input: 
;== Match: (n: n + 1 if n = 2 [trace true])
;== Input: 
;== Trace:  n: (set-word)
;== Trace:  n (word)
;== Infix:  op (add)
;== Trace:  1 (integer)
;== Trace:  if (word)
;== Trace:  n (word)
;== Infix:  op (equal?)
;== Trace:  2 (integer)
;== Trace:  [trace true] (block)
;== Result: none (none)
;== Match: digit
;== Input: 
;== Result: true (logic)
;== Trace:  trace (word)
;== Trace:  false (word)
