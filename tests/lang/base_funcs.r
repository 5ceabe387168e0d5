Tovra [Title: "Conformance: base functions of the boot block"]

; ---- numbers ----------------------------------------------------------------------
print [round 2.5 round -2.5 round/even 2.5 round/even 3.5 round/to 1.2345 0.01 type? round 2.5]
;== 3 -3 2 4 1.23 integer
print [round $2.5 round/down 2.7 round/floor -2.5 round/ceiling 2.1 round/half-down 2.5 round/half-ceiling -2.5]
;== $3.00 2 -3 3 2 -2
print [round/to 17 5 round/to 2.5 1 type? round/to 2.5 1.0]  ;== 15 3 decimal
print [mod -1 3 mod 7 3 modulo -1 3 modulo 7 -3 mod 5.5 2]    ;== 2 1 2 1 1.5
print [sign? -5 sign? 0 sign? 2.5 sign? -$1]              ;== -1 0 1 -1

; ---- functions ------------------------------------------------------------------
greet: func [name /loud /times n] [
    s: copy "" loop either times [n] [1] [append s join "hi " name]
    if loud [uppercase s] s
]
print [greet "bob" greet/loud "bob" greet/times/loud "x" 2 greet/loud/times "y" 2]
;== hi bob HI BOB HI XHI X HI YHI Y
f: funct [x] [y: x * 2 z: y + 1 z] y: 'outer print [f 3 y]   ;== 7 outer
fw: funct/with [] [count: count + 1] [count: 0] fw print fw   ;== 2
print mold third :f                                       ;== [x /local y z]
acc: closure [n] [func [i] [n: n + i]]
a: acc 10 b: acc 100 print [a 1 a 1 b 5 closure? :acc closure? :greet]   ;== 11 12 105 true false
; locals of a closure are fresh on every call, like its arguments
mk: closure [x /local y] [y: x * 2 does [reduce [x y]]]
a: mk 1 b: mk 2 print [mold a mold b]                     ;== [1 2] [2 4]
c: closure [f /twice n] [either twice [reduce [f 1 n]] [f 2]]
print [c :negate mold c/twice :negate 5]                  ;== -2 [-1 5]
fct: function [a] [t] [t: a * a] print fct 4              ;== 16
h: has [t] [t: 5] print h                                 ;== 5
d: does [42] print d                                      ;== 42
print apply :greet ["z" true false none]                  ;== HI Z
print mold apply func [a /b c] [reduce [a c]] [1 true 2]  ;== [1 2]
print mold apply func [a /b c] [reduce [a c]] [1 false 2] ;== [1 none]
print apply/only func [a] [a] [1 + 1]                     ;== 1
; literal and get-word arguments receive the values given, not helper words
lw: func ['a :b c] [reduce [a b c]]
print mold apply :lw ['x 'y 3]                             ;== [x y 3]
print mold apply :lw [1 + 1 2 + 2 3 + 3]                   ;== [2 4 6]
print mold apply/only :lw [(1 + 1) y 3]                    ;== [(1 + 1) y 3]
print mold apply func ['a b] [reduce [a b]] [2 4]          ;== [2 4]
print mold apply/only func [:f] [type? :f] reduce [:print] ;== native!

; ---- series helpers -------------------------------------------------------------------
print [mold rejoin [] mold rejoin ['a "b"] mold rejoin ["x" 1 + 1] mold rejoin [[1] 2]]
;== [] "ab" "x2" [1 2]
s: "a foo b foo" replace s 'foo "X" print s              ;== a X b foo
print [mold replace/all "a-b-c" "-" "+" mold replace/all [1 2 1 2] 1 'x mold replace/tail "aXbXc" "X" "_"]
;== "a+b+c" [x 2 x 2] "bXc"
print mold replace/all "a<b>c<b>" <b> "!"                  ;== "a!c!"
print mold replace/all [1 2 3 1 2] [1 2] 'x               ;== [x 3 x]
print mold replace/case "Aa" "a" "b"                       ;== "Ab"
; a function replacement is called for each occurrence
print mold replace [1 2 3] 2 does ["x"]                    ;== [1 "x" 3]
n: 0 print replace/all "a-a-a" "a" does [n: n + 1 form n]  ;== 1-2-3
print mold replace/all [1 2 1] 1 func [p] [index? p]      ;== [1 2 3]
print mold replace/tail "abcb" "b" has [x] [x: "Y" x]      ;== "cb"
print mold array [2 3]                                    ;== [[none none none] [none none none]]
print [mold array/initial 3 0 mold array/initial 2 "" error-of [array [2 x]]]  ;== [0 0 0] ["" ""] script/expect-arg
b: array/initial 2 [1] append first b 2 print mold b       ;== [[1 2] [1]]
print [mold reform [1 + 1 "x"] mold remold [1 + 1 "x"] mold ajoin [1 "a" 'b]]   ;== "2 x" {[2 "x"]} "1ab"
print [mold join "a" [1 2] mold join [1] [2 3] mold join 'a "b" mold join %a/ 'b]   ;== "a12" [1 2 3] "ab" %a/b
print [mold append/only [1] [2 3] mold repend [1] [1 + 1] mold append "ab" 'c]   ;== [1 [2 3]] [1 2] "abc"
print mold swap [1 2] [3 4]                                ;== [3 2]
blk: [1 2 3] print [alter blk 2 mold blk alter blk 5 mold blk]   ;== false [1 3] true [1 3 5]
print [mold collect-words [a: b c [d e:] a] mold collect-words/deep/set [a: b c [d e:]]]   ;== [a b c] [a e]
print mold collect-words/ignore [a b c] [b]              ;== [a c]
print [mold suffix? %foo.txt mold suffix? %a.b/c mold suffix? %none]   ;== %.txt none none
b: [a b c] print [first+ b mold b]                        ;== a [b c]
print [mold extract [a 1 b 2 c 3] 2 mold extract/index [a 1 b 2 c 3] 2 2 mold extract [1 2 3] 2]
;== [a b c] [1 2 3] [1 3]
print [mold extract/index [1 2 3] 2 2 mold extract/index/default [1 2 3] 2 2 0 mold extract [1 2] 0]
;== [2 none] [2 0] []
print mold extract/index [a 1 b 2] 2 [2 1]               ;== [1 a 2 b]
; a function given as the default is called for each missing value
n: 0 print mold extract/index/default [1 2 3 4 5] 2 2 does [n: n + 1]   ;== [2 4 1]
print mold extract/index/default [1 2 3] 2 [2 3] does [0]  ;== [2 3 0 0]
print [mold take [1 2 3] mold take/last [1 2 3] mold take/part [1 2 3] 2 mold take none mold take []]
;== 1 3 [1 2] none none
s: [1 2 3 4] print [mold take/part s next next s mold s]   ;== [1 2] [3 4]
print error-of [take/part [1 2 3] next [1 2 3]]           ;== script/invalid-part
print [mold move [1 2 3 4] 2 mold head move/to [1 2 3 4] 3 mold head move/skip [1 2 3 4] 1 2]
;== [4] [2 3 1 4] [3 4 1 2]
x: 5 print [++ x x -- x x]                                ;== 5 6 6 5
b: [1 2] ++ b print mold b                                ;== [2]
print error-of [++ "x"]                                    ;== script/expect-arg
print mold collect [repeat i 3 [keep i] keep [a b] keep/only [c d]]   ;== [1 2 3 a b [c d]]
out: copy [0] r: collect/into [keep 1] out print [mold out mold r]   ;== [1 0] [0]
print [mold map-each x [1 2 3] [x * 2] mold map-each [k v] [a 1 b 2] [v] mold map-each x [1 2] []]
;== [2 4 6] [1 2] []
print mold map-each [p: x] [a b] [index? p]               ;== [1 2]
print error-of [map-each [] [1] [1]]                      ;== script/invalid-arg
print [offset? b: [1 2 3] next next b found? find [1 2] 2 found? none last? [1] last? []]
;== 2 true false true false

; ---- control helpers ---------------------------------------------------------------
xx: none default xx 5 yy: 7 default yy 9 print [xx yy]    ;== 5 7
print [also 1 2 mold quote (1 + 1) true? 0 true? none]      ;== 1 (1 + 1) true false
; by default only the target's words without a value take the source's value
t: context [a: none b: 2 c: none] unset in t 'c s: context [a: 1 b: 20 c: 3]
resolve t s print [t/a t/b t/c] resolve/all t s print [t/a t/b]   ;== none 2 3
;== 1 20
t: context [a: 0 b: 0] resolve/only/all t s [b] print [t/a t/b]   ;== 0 20
print error-of [resolve/only t s 0]                         ;== script/out-of-range

; ---- constants -----------------------------------------------------------------------
print [on yes off no zero mold null mold tab mold lf mold cr mold crlf mold escape]
;== true true false false 0 #"^@" #"^-" #"^/" #"^M" "^M^/" #"^["
print [min 1 2 max 1 2 abs -3 empty? [] ! true same? Tovra system mold closure!]
;== 1 2 3 true false true function!
print [(charset "ab") = make bitset! "ab" mold dirize %a mold undirize %a/ mold to-integer "7"]
;== true %a/ %a 7

; ---- path helpers -----------------------------------------------------------------------
print mold map-each p [%a/b/c.txt %a/b/ %a %/ %.. %a/.. %""] [split-path p]
;== [[%a/b/ %c.txt] [%a/ %b/] [%./ %a] [%/ none] [%.. none] [%a/ %../] [%./ %""]]
print [mold suffix? http://x.com/a.html mold undirize %/ mold clean-path %/..]   ;== %.html %"" %/
