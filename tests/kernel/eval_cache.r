Tovra [Title: "Evaluator: what a cached or short-cut step must not get wrong"]

near-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold e/near] ['none-raised]
]

; ---- code is data: a block changed while it runs, or between passes --------
b: [n: n + 1  if n = 2 [change next next next b 10]  n + 1]
n: 0
print do b                                      ;== 2
print do b                                      ;== 3
print mold b                                    ;== [n: n + 10 if n = 2 [change next next next b 10] n + 1]
; the running block loses its tail: evaluation stops where the data ends
c: [clear next c  1 2 3]
print mold do c                                 ;== []
; the chosen branch is removed from the code while it runs
d: [either true [clear d  recycle  copy "still here"] [0]]
print do d                                      ;== still here
e: copy []
repeat i 3 [append e i  print mold reduce e]
;== [1]
;== [1 2]
;== [1 2 3]
; a literal after a value becomes an op between passes, and back
f: [1 x 2]
x: 7
print mold reduce f                             ;== [1 7 2]
poke f 2 '+
print mold reduce f                             ;== [3]
poke f 2 'x
print mold reduce f                             ;== [1 7 2]
; do of a block built a moment ago
loop 2 [print do compose [(random 1) * 5 + 1]]
;== 6
;== 6

; ---- words re-bound, redefined, re-typed between passes ------------------------
g: func [x] [x * 2]
r: copy []
loop 3 [append r g 5  g: func [x] [x + 100]]
print mold r                                    ;== [10 105 105]
h: func [x] [x]
r: copy []
loop 2 [append r h 1  h: 5]
print mold r                                    ;== [1 5]
; a value that becomes a function between passes takes its argument then
k: 5
r: copy []
loop 2 [append r k 1  k: func [x] [x + 1]]
print mold r                                    ;== [5 2]
o1: make object! [v: 1 get-v: func [] [v]]
o2: make object! [v: 2]
blk: [v * 10]
print do bind blk o1                            ;== 10
print do bind blk o2                            ;== 20
; set-word into a changed context
sblk: [v: v + 1]
do bind sblk o1  do bind sblk o2
print [o1/v o2/v]                               ;== 2 3
; recursion through a word re-bound on the way down
count-down: func [n] [either n = 0 [0] [1 + count-down n - 1]]
print count-down 10                             ;== 10
saved: :count-down
count-down: func [n] [either n = 0 [0] [if n = 5 [count-down: func [n] [100]]  1 + count-down n - 1]]
print count-down 10                             ;== 106
count-down: :saved
print count-down 3                              ;== 3
; a step that called a function becomes a value, and back, while the block
; holding it stays the same (each pass of `do qb` runs the same block)
q: does [1]
qb: [q]
r: copy []
loop 5 [append r do qb  q: either function? :q [2] [does [3]]]
print mold r                                    ;== [1 2 3 2 3]
; the same with a word that holds an op, a get-word and a paren
qb: [q 4]
r: copy []
q: func [v] [v * 10]
loop 3 [append r do qb  q: either function? :q [7] [func [v] [v * 10]]]
print mold r                                    ;== [40 4 40]
pb: [:q (q)]
q: 1
r: copy []
loop 3 [append r do pb  q: either :q = 1 [does [2]] [1]]
print mold r                                    ;== [1 2 1]
; a function redefined by its own body takes effect from the next call
self-def: func [] [self-def: func [] ["second"]  "first"]
print [self-def self-def]                       ;== first second

; ---- ops and the natives the evaluator runs itself ----------------------------
saved-plus: get '+
set '+ func [a b] [a]
print error-of [1 + 2]                          ;== script/invalid-op
set '+ get '-
print 1 + 2                                     ;== -1
set '+ :saved-plus
print 1 + 2                                     ;== 3
either-saved: :either
either: func [c a b] [reduce ["mine" c]]
print mold either true [1] [2]                  ;== ["mine" true]
either: :if
print mold either false [1]                     ;== none
either: :either-saved
print either 1 > 2 [1] [2]                      ;== 2
if-saved: :if
if: func [c b] ["plain"]
print if true [1]                               ;== plain
if: :if-saved
; their block arguments' type blocks changed in the spec count from the next call
either-types: last third :either
print either true [1] [2]                       ;== 1
remove find either-types block!
print get in disarm try [either true [1] [2]] 'id  ;== expect-arg
insert tail either-types block!
print either false [1] [2]                      ;== 2
if-spec: third :if
if-types: pick if-spec 4
poke if-spec 4 reduce [integer!]
print get in disarm try [if true [1]] 'id       ;== expect-arg
poke if-spec 4 if-types
print if true [1]                               ;== 1
; head and tail: redefined, they count from the next call, also inside the
; base-library functions that call them
r: copy []
head-saved: :head  tail-saved: :tail
loop 2 [r: insert r append copy "ab" "c"  head: func [s] ["mine"]]
head: :head-saved
loop 2 [r: insert r append copy "ab" "c"  tail: func [s] [s]]
tail: :tail-saved
print mold head r                               ;== ["abc" "mine" "abc" "cab"]
; their argument's type block changed in the spec counts from the next call
head-types: pick third :head 3
print mold head next "ab"                       ;== "ab"
remove find head-types series!
print error-of [head next "ab"]                 ;== script/expect-arg
insert head-types series!
print mold head next [a b]                      ;== [a b]
; values the series handler does not move, errors, and what the argument throws
print mold head next make hash! [1 2]           ;== make hash! [1 2]
hh: make hash! [a 1]
append hh [b 2]
print mold reduce [select tail hh 'a  select head tail hh 'b]  ;== [none 2]
print mold tail make list! [1 2]                ;== make list! []
print mold head next next to-paren [a b c]      ;== (a b c)
print mold tail next #{0102}                    ;== #{}
print error-of [head 1]                         ;== script/expect-arg
print near-of [tail none]                       ;== [tail none]
print error-of [head]                           ;== script/no-arg
ht: func [] [head return 5]
print ht                                        ;== 5
print catch [tail throw 7]                      ;== 7
; block arguments that are not literal blocks
yes-blk: [1]  no-blk: [2]
print either true yes-blk no-blk                ;== 1
print either false yes-blk copy no-blk          ;== 2
print error-of [either true 1 [2]]              ;== script/expect-arg
print error-of [either true [1] 2]              ;== script/expect-arg
print error-of [either true [1] [2] + 1]        ;== script/cannot-use
print error-of [if true]                        ;== script/no-arg
print error-of [either]                         ;== script/no-arg
print error-of [either print "" [1] [2]]
;==
;== script/no-arg
print error-of [not]                            ;== script/no-arg
print error-of [unless]                         ;== script/no-arg
print mold if/else false [1] [2]                ;== 2
print mold unless true [1]                      ;== none
print mold unless none [1]                      ;== 1
print [not 1 not none not false]                ;== false true true
print mold loop 3 [either true [break/return 7] [0]]
;== 7
print mold loop 3 [if break/return 8 [0]]       ;== 8
print mold loop 3 [not break/return 9]          ;== 9
print 1 + (either true [1] [2]) * 10            ;== 20
print error-of [either true [1] [2] * 10]       ;== script/cannot-use
print 2.5 + 1 * 2                               ;== 7.0
print 0.1 + 0.2 = 0.3                           ;== true
print error-of [1E308 * 10.0]                   ;== math/overflow
print error-of [2147483647 + 1]                 ;== math/overflow

; ---- expressions of plain values and ops, taken in one go -----------------------
print error-of [x: 2147483647 + 1]              ;== math/overflow
print near-of [x: 2147483647 + 1]               ;== [2147483647 + 1]
print error-of [x: 1 + 2 * "a"]                 ;== script/cannot-use
print near-of [y: 1 2 + 3 * "a"]                ;== [2 + 3 * "a"]
print mold reduce [1 + 2 3 * 4 - 1 0.5 + 1]     ;== [3 11 1.5]
saved-plus: get '+
set '+ func [a b] [a]
print error-of [y: 1 + 2]                       ;== script/invalid-op
set '+ :saved-plus
p: 5  print [p + 1 - 2 p]                       ;== 4 5
print mold reduce [all [1 < 2 p + 1] all [p 1 > 2 p] any [none p = 4] any [none 2 * p]]
;== [6 none none 10]
print mold loop 2 [all [break/return 3 4]]     ;== 3
print error-of [any [none 1 + "a"]]             ;== script/cannot-use
; chains of integer ops, and where they meet a decimal, a logic or an error
n3: 3  half: 0.5  big: 2147483647
print mold reduce [1 + 2 * 3 n3 - 1 + half n3 + half - 1 n3 * 2.5 - 1]
;== [9 2.5 2.5 6.5]
print mold reduce [1 < 2 = true n3 < 2 n3 + 1 < 5 n3 * n3 - 2]
;== [true false true 7]
print error-of [n3 < 2 + 1]                     ;== script/cannot-use
print error-of [big + 1 - 5]                    ;== math/overflow
print near-of [big + 1 - 5]                     ;== [big + 1 - 5]
print error-of [n3 - 3 + big + 1]               ;== math/overflow
print near-of [n3 // 0 + 1]                     ;== [n3 // 0 + 1]
ident: func [v] [v]
print mold reduce [ident n3 * 2 - 1 ident n3 * 2.5 - 1]
;== [5 6.5]
; right sides that are get-words, words holding other values, or calls
nn: none
print mold reduce [n3 + :n3 * 2 n3 - :half n3 + ident 2 * 2 n3 + 1 = :n3]
;== [12 2.5 7 false]
print error-of [n3 + nn - 1]                    ;== script/cannot-use
print error-of [n3 + 1 - unbound-right-word]    ;== script/no-value
stats/evals/clear
loop 1 [x: n3 * n3 - 2 + n3 // 2]
print mold stats/evals/clear                    ;== [12 8 1]
print x                                         ;== 0
; get-words give the value as it is; unset and error values still raise
gw: func [a] [a]
print mold reduce [:gw :p + 1]                  ;== [func [a] [a] 6]
unset 'nothing-here
print error-of [gw :nothing-here]               ;== script/no-value
error? err-val: try [1 / 0]
print error-of [gw :err-val]                    ;== math/zero-divide
print error-of [reduce [:zzz-unset-word]]       ;== script/no-value
; the counts of steps, calls and blocks are those of the plain evaluation
x: 0
cf: func [a] [either a < 2 [a] [a - 1]]
s: copy ""
stats/evals/clear
loop 10 [x: x + 1 // 3  cf 1  cf x + 5  if x > 1 [x]  append s "a"  either x = 1 [not x] [unless x [0]]]
print mold stats/evals/clear                    ;== [465 204 83]

; ---- set-words whose value is taken in one go ---------------------------------------
; a protected word still raises, near the set-word, and keeps its value
pw: 1
protect 'pw
print error-of [pw: 2]                          ;== script/locked-word
print near-of [loop 2 [pw: pw + 1]]             ;== [pw: pw + 1]
print pw                                        ;== 1
unprotect 'pw
loop 2 [pw: pw + 1]
print pw                                        ;== 3
a: b: 1 + 2
print [a b]                                     ;== 3 3
; the set-word of a running block changed between passes
sb: [sv: 1 + 1]
loop 2 [do sb  change sb to set-word! 'sw]
print [sv sw]                                   ;== 2 2
print mold sb                                   ;== [sw: 1 + 1]
print error-of [sx: zzz-unbound-q]              ;== script/no-value
; a function word set to data, and the value of the set-word as a result
sf: func [x] [x]
sf: 5
print sf                                        ;== 5
print mold reduce [sf: 2 sf]                    ;== [2 2]
z: 1
stats/evals/clear
loop 5 [z: z + 1 w: z * 2]
print mold stats/evals/clear                    ;== [36 14 5]
loop 5 [w: z w2: :z w3: 'z]
print mold stats/evals/clear                    ;== [36 4 5]

; ---- argument type blocks and keys ---------------------------------------------------
tf: func [a [integer! string!]] [a]
print mold reduce [tf 1 tf "s"]                 ;== [1 "s"]
print error-of [tf 1.5]                         ;== script/expect-arg
; a type added to the spec of a made function counts from the next call
tg: func [a [integer!]] [a]
print error-of [tg "s"]                         ;== script/expect-arg
append second third :tg string!
print mold third :tg                            ;== [a [integer! string!]]
print tg "s"                                    ;== s
print error-of [tg 1.5]                         ;== script/expect-arg
; quoted and get-word keys, refinements in either order
q: func ['a :b c [any-type!] /r d /s e] [reduce [a b c r d s e]]
print mold q x 2 3                              ;== [x 2 3 none none none none]
print mold q/s/r x 2 3 4 5                      ;== [x 2 3 true 5 true 4]
print mold q/r/s x 2 3 4 5                      ;== [x 2 3 true 4 true 5]
print error-of [q/t x 2 3]                      ;== script/no-refine
lw: func ['a] [a]
print error-of [lw]                             ;== script/no-value

; ---- errors from inside calls, caught outside -----------------------------------
deep: func [n] [either n = 0 [1 / 0] [deep n - 1]]
print error-of [deep 5]                         ;== math/zero-divide
print near-of [deep 5]                          ;== [1 / 0]
print near-of [either true [1 / 0] [2]]         ;== [1 / 0]
print near-of [if true [zzz-unset-word]]        ;== [zzz-unset-word]
; code, near, where and arguments of errors met by the short-cut paths
report-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [
        e: disarm :e reduce [e/code mold e/near mold e/where mold e/arg1 mold e/arg2]
    ] ['none-raised]
]
print mold report-of [either]
;== [302 "[either]" "report-of" "either" "condition"]
print mold report-of [x: 1 if true]
;== [302 "[if true]" "report-of" "if" "then-block"]
print mold report-of [not]
;== [302 "[not]" "report-of" "not" "value"]
print mold report-of [either 1 > "a" [1] [2]]
;== [304 {[1 > "a" [1] [2]]} "report-of" "integer!" "string!"]
print mold report-of [either true 5 [2]]
;== [303 "[either true 5 [2]]" "report-of" "either" "true-block"]
print mold report-of [f: func [a] [either a [1 / 0] [0]] f true]
;== [400 "[1 / 0]" "f" "none" "none"]
print mold report-of [unless false [zzz-nope]]
;== [300 "[zzz-nope]" "report-of" "zzz-nope" "none"]
print mold report-of [y: 2147483647 * 2]
;== [401 "[2147483647 * 2]" "report-of" "none" "none"]
print mold report-of [y: 2 + 2 z: 1.0E308 * 10]
;== [401 "[1E+308 * 10]" "report-of" "none" "none"]
catcher: func [] [catch [loop 5 [if true [throw 42]]]]
print catcher                                   ;== 42
r: copy []
foreach v [1 2 3] [append r either error? try [either v = 2 [1 / 0] [v]] ['err] [v]]
print mold r                                    ;== [1 err 3]

; ---- refinements -----------------------------------------------------------------------
ref: func [a /plus b /times c] [
    if plus [a: a + b]
    if times [a: a * c]
    a
]
r: copy []
loop 2 [append r ref 1  append r ref/plus 1 2  append r ref/times/plus 2 3 4]
print mold r                                    ;== [1 3 18 1 3 18]
print mold append/only [1] [2]                  ;== [1 [2]]
print mold append [1] [2]                       ;== [1 2]

; ---- every way of writing a block's cells, between two passes of it ------------------
; each block is run, written in place, and run again: the second pass must see
; the write (a checked build also stops on a write that bypasses the stamp)
wp: [1 + 2]  r: copy []
append r do wp  poke wp 3 10  append r do wp
append r do wp  change skip wp 2 20  append r do wp
append r do wp  wp/3: 30  append r do wp
append r do wp  change/part wp [5 * 5] 3  append r do wp
append r do wp  insert wp [1 + ]  append r do wp
append r do wp  remove/part wp 2  append r do wp
print mold r                                    ;== [3 11 11 21 21 31 31 25 25 30 30 25]
ws: [3 2 1]  r: copy []
append r do ws  sort ws  append r do ws  reverse ws  append r do ws
append r do ws  new-line ws true  append r do ws  new-line ws false
append r do ws  remove-each v ws [v = 1]  append r do ws
append r do ws  clear next ws  append r do ws
append r do ws  append ws [+ 4]  append r do ws
print mold r                                    ;== [1 3 1 1 1 1 2 2 3 3 7]
; a parse whose paren writes the block it runs over
pb: [1 + 2]
print do pb                                     ;== 3
parse pb [2 skip mark: (change mark 40) to end]
print do pb                                     ;== 41
; the same writes on the body of a running function, seen from the next call
wf: func [] [3 1 2]
r: copy []
loop 2 [append r wf  poke second :wf 3 0]
loop 2 [append r wf  sort second :wf]
append r wf  reverse second :wf
append r wf
print mold r                                    ;== [2 0 0 3 3 0]
; a body that writes its own next step while it runs
sm: func [] [sm-n: 1  poke second :sm 2 sm-n + 1  sm-n]
print [sm sm sm]                                ;== 1 2 3
sa: func [] [poke second :sa 6 99  0]
print sa                                        ;== 99
; bind and unbind between passes
ub-o: make object! [v: 5]
ub: bind [v * 2] ub-o
print do ub                                     ;== 10
unbind ub
print error-of [do ub]                          ;== script/not-defined
bind bind ub 'ub ub-o
print do ub                                     ;== 10
deep-o: make object! [v: 7]
deep-b: [1 [v * 2]]
print do second bind deep-b ub-o                ;== 10
print do second bind deep-b deep-o              ;== 14
unbind/deep deep-b
print error-of [do second deep-b]               ;== script/not-defined
; the same block run from two contexts, one call inside the other
two: [v + 1]
outer-f: func [v] [reduce [do bind two 'v  inner-f v * 10  do bind two 'v]]
inner-f: func [v] [do bind two 'v]
print mold outer-f 1                            ;== [2 11 2]
; a callee redefined while the caller's block runs, and an error thrown in the middle
cal: func [x] [cal: func [x] [x * 2]  x]
r: copy []
loop 3 [append r cal 5]
print mold r                                    ;== [5 10 10]
mid: func [x] [either x = 2 [1 / 0] [x]]
r: copy []
foreach v [1 2 3 2 1] [append r either error? try [mid v] ['err] [mid v]]
print mold r                                    ;== [1 err 3 err 1]
; blocks freed by the collector and their nodes given to new blocks
r: 0
repeat i 200 [blk: reduce [i '* 2]  if (do blk) <> (i * 2) [r: r + 1]  if i // 50 = 0 [recycle]]
print r                                         ;== 0
; the same with blocks run twice (so they carry what the evaluator keeps
; about them) whose nodes go to longer blocks
r: 0
repeat i 200 [
    blk: either odd? i [reduce [i]] [reduce [i '* 2 '+ 0 '+ 0 '+ 0]]
    loop 2 [if (do blk) <> either odd? i [i] [i * 2] [r: r + 1]]
    if i // 10 = 0 [recycle]
]
print r                                         ;== 0

; ---- function calls: frames, return and exit, refinements ------------------------
; a body given a return after its first call
f-ret: func [x] [x + 1]
print f-ret 1                                   ;== 2
insert second :f-ret bind [if x > 5 [return 99]] first second :f-ret
print [f-ret 1 f-ret 10]                        ;== 2 99
; a body given a throw after its first call, and one whose return is taken out
f-thr: func [x] [x * 2]
print f-thr 2                                   ;== 4
insert second :f-thr [throw 'thrown]
print catch [f-thr 2]                           ;== thrown
f-unret: func [x] [return x  0]
print f-unret 3                                 ;== 3
remove second :f-unret
remove second :f-unret
print f-unret 3                                 ;== 0
; return and exit from nested blocks, loops, do and a paren
print mold reduce [
    do func [] [loop 3 [if true [do [return 5]]] 0]
    do func [] [foreach x [1 2 3] [while [true] [if x = 2 [return x]  break]] 0]
    do func [] [(return 6) 7]
    do func [] [either true [any [none return 8]] [0] 9]
    unset? do func [] [exit 1]
]
;== [5 2 6 8 true]
; a return met while gathering a call's arguments belongs to the caller
outer-ret: func [] [inner-ret (return 'outer) 1]
inner-ret: func [a b] ['inner]
print outer-ret                                 ;== outer
; refinements given and not given, in any order, through paths and objects
fr: func [a /r b /s] [reduce [a r b s]]
print mold reduce [fr 1 fr/r 1 2 fr/s 1 fr/s/r 1 2 fr/r/s 1 2]
;== [[1 none none none] [1 true 2 none] [1 none none true] [1 true 2 true] [1 true 2 true]]
print mold fr/r 1 fr 3                          ;== [1 true [3 none none none] none]
print error-of [fr/q 1]                         ;== script/no-refine
om: make object! [m: func [x /twice] [either twice [x * 2] [x]]]
print [om/m 4 om/m/twice 4]                     ;== 4 8
; a function value passed around: through a block path, do, apply, another word
fs: reduce [:f-ret]
k: :f-ret
print [fs/1 3 do :f-ret 4 k 5 do [k 6] apply :f-ret [7]]
;== 4 5 6 99 99
; a function redefined while it runs finishes its own body
redef: func [x] [redef: func [x] [x * 100]  x + 1]
print [redef 1 redef 1]                         ;== 2 100
; errors from the middle of a call, at depth: each level keeps its own values
ed: func [n /local v] [v: n  if n = 2 [v + "a"]  either n = 0 [0] [ed n - 1  v]]
print error-of [ed 4]                           ;== script/cannot-use
print [ed 1 ed 1]                               ;== 1 1
print error-of [ed 3]                           ;== script/cannot-use
sum-to: func [n] [either n = 0 [0] [n + sum-to n - 1]]
print sum-to 100                                ;== 5050
; a [catch] function raises its error at the call
fc: func [[catch] x] [if x = 0 [throw make error! "zero"] x]
print fc 3                                      ;== 3
print near-of [fc 0]                            ;== [fc 0]
; the base-library functions stay functions: shown, redefined, and calling
; whatever their words hold now
print mold second :append
;== [
;==     head either only [insert/only tail series :value] [insert tail series :value]
;== ]
saved-insert: :insert
insert: func [s v /only] ["mine"]
print append copy [] 1                          ;== mine
insert: :saved-insert
print mold append/only [1] [2]                  ;== [1 [2]]
saved-append: :append
append: func [s v] [reduce [v s]]
print mold append [] 1                          ;== [1 []]
append: :saved-append
print mold append [] 1                          ;== [1]

; ---- fields of objects reached through paths, pass after pass --------------------
; the word holds objects of other layouts (the field elsewhere), or a block
oa: make object! [a: 1 f: func [] ['first]]
ob: make object! [x: 0 y: 0 f: func [] ['second] a: 2]
r: copy []
foreach po reduce [oa ob oa [a 5] ob] [append r po/a  if object? po [append r po/f]]
print mold r                                    ;== [1 first 2 second 1 first 5 2 second]
; objects made from one prototype share its key list and keep their own values
proto: make object! [v: 0 get-v: func [] [v]]
r: copy []
foreach k reduce [make proto [v: 1] make proto [v: 2] proto] [append r k/v  append r k/get-v]
print mold r                                    ;== [1 1 2 2 0 0]
; the field set to another function, a value, a native, between calls
of: make object! [m: func [x] [x * 2]]
r: copy []
foreach val reduce [func [x] [x + 1] 7 :negate none] [append r of/m 10  of/m: :val]
print mold r                                    ;== [20 11 7 -10]
print of/m                                      ;== none
; the path itself changed: its selector, then its first word
pc: make object! [a: 1 b: 2]
pd: make object! [b: 3]
pb: [pc/a]
r: reduce [do pb do pb]
poke first pb 2 'b
append r do pb
poke first pb 1 'pd
append r do pb
print mold r                                    ;== [1 1 2 3]
; the same path bound to another context between passes
pe: make object! [a: 'outer]
rb: [pe/a]
ce: context [pe: make object! [z: 0 a: 'inner]]
print mold reduce [do rb do bind rb ce do rb]   ;== [outer inner inner]
; objects freed by the collector and new ones made in their place, of
; another layout each time
r: copy []
repeat i 6 [
    po: none  recycle
    po: either odd? i [make object! [a: 1 f: func [] ['odd]]] [make object! [f: func [] ['even] a: 2]]
    append r po/f
]
print mold r                                    ;== [odd even odd even odd even]
; a field that is gone after a change of object raises as the first time
pm: [px/a]
px: make object! [a: 1]
print do pm                                     ;== 1
px: make object! [b: 1]
print error-of pm                               ;== script/invalid-path
print near-of pm                                ;== [px/a]
; a method that re-sets the word of its own object on the way
ow: make object! [n: 1 step: func [] [ow: make object! [step: func [] ['new] n: 2]  n]]
print mold reduce [ow/step ow/step ow/n]        ;== [1 new 2]

; ---- first steps of loop and function bodies taken from their resolved form ------------
; the same values, pass after pass, whatever changes between passes
sa: 0  sb: 2
sbody: [sa: sa + sb * 3]
loop 3 sbody
print sa                                        ;== 78
; an operand that stops being an integer, then is one again
sv: 1
print mold collect [repeat i 4 [sv: sv + i * 2  keep sv  if i = 2 [sv: 0.5]]] ;== [4 12 7.0 22.0]
; an op word re-set between passes, to another op and to a function
op-saved: :+
sc: 0
print mold collect [repeat i 3 [sc: sc + 10  keep sc  if i = 1 [set '+ :-]]] ;== [10 0 -10]
set '+ :op-saved
sc: 5
ob: [sc: sc + 1]
do ob
set '+ func [a] [a * 100]
print error-of [do ob]                          ;== script/invalid-op
set '+ :subtract
print error-of [do ob]                          ;== script/invalid-op
set '+ :op-saved
do ob
print sc                                        ;== 7
; a literal or the target changed in the running body, by poke and change
pb: [pv: 1 + 1]
print mold collect [loop 3 [do pb  keep pv  poke pb 4 10]] ;== [2 11 11]
change pb to set-word! 'pw
do pb
print [pv pw]                                   ;== 11 11
; the target protected and unprotected between passes
pt: 0
ptb: [pt: pt + 1]
loop 2 ptb
protect 'pt
print error-of [loop 1 ptb]                     ;== script/locked-word
print near-of [loop 1 ptb]                      ;== [pt: pt + 1]
print pt                                        ;== 2
unprotect 'pt
loop 2 ptb
print pt                                        ;== 4
; overflow, a logic in the middle, a zero divisor: the ordinary errors, near the step
big: 2147483646
ovb: [big: big + 1]
do ovb
print error-of [do ovb]                         ;== math/overflow
print near-of [do ovb]                          ;== [big + 1]
mid: 3
print error-of [loop 2 [mid: mid < 2 + 1]]      ;== script/cannot-use
; the middle op re-set to a comparison once the body has run
mv: 5
mb: [mv: mv - 2 + 1]
do mb
minus-saved: :-
set '- get first [<]
print error-of [do mb]                          ;== script/cannot-use
set '- :minus-saved
do mb
print mv                                        ;== 3
dz: 0
print error-of [loop 2 [mid: 7 // dz]]          ;== math/zero-divide
; a chain without a set-word, as a function body, with a comparison at its end
lt: func [n] [n < 2]
print mold reduce [lt 1 lt 5 lt 1]              ;== [true false true]
sq: func [n] [n * n - 1]
print mold reduce [sq 3 sq 4 sq 3.0]            ;== [8 15 8.0]
; the body re-bound to another context between calls
ctx-a: context [q: 1]
ctx-b: context [q: 100]
qb: [q: q + 1]
bind qb ctx-a
do qb  do qb
bind qb ctx-b
do qb
print [ctx-a/q ctx-b/q]                         ;== 3 101
; one block entered at two positions
tw: [tq: tq + 1 tr: tr + 2]
tq: tr: 0
do tw  do at tw 3  do tw
print [tq tr]                                   ;== 2 6
; blocks freed by the collector and new ones of another shape made in their nodes
fx: 0
loop 50 [
  b1: reduce [to set-word! 'fx 'fx '+ random 5]
  do b1 do b1
  b1: none
  recycle
  b2: reduce [to set-word! 'fx 'fx '- 1]
  do b2 do b2
]
print fx > -1000                                ;== true
; get-words as operands, and four ops or more
gx: 3
print mold collect [loop 2 [gy: :gx + 1 * 2 - 1 // 5  keep gy]] ;== [2 2]
print mold collect [loop 2 [gy: gx + 1 + 1 + 1 + 1 + 1  keep gy]] ;== [8 8]
; the counts of steps and calls are those of the plain evaluation
cx: 0
stats/evals/clear
loop 10 [cx: cx + 1 * 2]
print mold stats/evals/clear                    ;== [46 24 10]
; trace shows the steps of a body that has a form
tb: [tt: 1 + 2]
do tb do tb
trace true
do tb
trace false
;== Result: (unset)
;== Trace:  do (word)
;== Trace:  tb (word)
;== Trace:  tt: (set-word)
;== Trace:  1 (integer)
;== Infix:  op (add)
;== Trace:  2 (integer)
;== Result: 3 (integer)
;== Trace:  trace (word)
;== Trace:  false (word)

; ---- loop bodies that are one chain of integer ops as a whole, pass after pass -----------
; every loop, the same values as entering the body on each pass
lx: 0
repeat i 5 [lx: lx + i * 2]
print lx                                        ;== 114
lx: 0  loop 4 [lx: lx + 3 // 5]
print lx                                        ;== 2
lx: 0  while [lx < 10] [lx: lx + 3]
print lx                                        ;== 12
lx: 0  until [lx: lx + 4]
print lx                                        ;== 4
lx: 0  foreach v [1 2 3] [lx: lx + v * 2]
print lx                                        ;== 22
lx: 0  repeat v [4 5 6] [lx: lx + v]
print lx                                        ;== 15
lx: 0  for i 1 4 1 [lx: lx + i]
print lx                                        ;== 10
lfs: [1 2 3]  lx: 0  forall lfs [lx: lx + 1]
print lx                                        ;== 3
; the body poked and changed by the loop's condition while the loop runs
wn: 0
wb: [wn: wn + 1]
print mold collect [while [keep wn  if wn = 2 [poke wb 4 10]  wn < 20] wb] ;== [0 1 2 12 22]
wn: 0
wb: [wn: wn + 1]
wc: 0
print mold collect [while [keep wn  wc: wc + 1  if wn = 2 [change wb to set-word! 'wm]  wc < 5] wb] ;== [0 1 2 2 2]
print [wn wm]                                   ;== 2 3
wb: [wn: wn + 1]
wn: 0
print mold collect [while [keep wn  if wn = 2 [append wb [wn: wn * 10]]  wn < 50] wb] ;== [0 1 2 30 310]
; the op re-set between passes, to another op and to a function
wn: 0
print mold collect [while [keep wn  if wn = 20 [set '+ :-]  all [wn > -1 wn < 25]] [wn: wn + 10]] ;== [0 10 20 10 0 -10]
set '+ :op-saved
wn: 0
print error-of [while [if wn = 2 [set '+ func [a] [a]]  wn < 5] [wn: wn + 1]] ;== script/invalid-op
set '+ :op-saved
print near-of [while [if wn = 2 [set '+ func [a] [a]]  wn < 5] [wn: wn + 1]] ;== [wn + 1]
set '+ :op-saved
print wn                                        ;== 2
; the operand made a decimal, then a string, by the condition
wn: 0
print mold collect [while [keep wn  if wn = 2 [wn: 2.5]  wn < 5] [wn: wn + 1]] ;== [0 1 2 3.5 4.5 5.5]
wn: 0
print error-of [while [if wn = 2 [wn: "a"]  true] [wn: wn + 1]] ;== script/cannot-use
print wn                                        ;== a
; errors in pass N, with their near: overflow, zero divisor, the target protected
big: 2147483640
print error-of [repeat i 10 [big: big + i]]     ;== math/overflow
print near-of [repeat i 10 [big: big + i]]      ;== [big + i]
print big                                       ;== 2147483647
dz: 3
print error-of [while [dz: dz - 1  true] [q: 10 // dz]] ;== math/zero-divide
print [dz q]                                    ;== 0 0
dz: 3
print near-of [while [dz: dz - 1  true] [q: 7 // dz]] ;== [7 // dz]
pt: 0
print error-of [while [if pt = 3 [protect 'pt]  pt < 10] [pt: pt + 1]] ;== script/locked-word
print pt                                        ;== 3
unprotect 'pt
; break, return and throw from the condition, the body a chain
wn: 0
print while [if wn > 4 [break/return 'out]  true] [wn: wn + 1] ;== out
lr: func [] [wn: 0 while [if wn = 3 [return wn * 100] true] [wn: wn + 1]]
print lr                                        ;== 300
print catch [wn: 0 while [if wn = 6 [throw 'thrown] true] [wn: wn + 2]] ;== thrown
; a collection during the loop, between passes
gx: 0
loop 30 [gx: gx + 1  recycle]
print gx                                        ;== 30
gx: 0
while [recycle  gx < 40] [gx: gx + 1]
print gx                                        ;== 40
; the counts of steps, calls and blocks are those of the plain evaluation
cx: 0
stats/evals/clear
repeat i 10 [cx: cx + i // 7]
print mold stats/evals/clear                    ;== [46 24 10]
while [cx < 100] [cx: cx + 3]
print mold stats/evals/clear                    ;== [168 69 65]
until [cx: cx - 7]
print mold stats/evals/clear                    ;== [8 5 1]
; trace turned on between passes shows the body's steps
tn: 0
while [if tn = 2 [trace true]  tn < 3] [tn: tn + 1]
trace false
;== Result: (unset)
;== Result: (unset)
;== Trace:  tn (word)
;== Infix:  op (lesser?)
;== Trace:  3 (integer)
;== Trace:  tn: (set-word)
;== Trace:  tn (word)
;== Infix:  op (add)
;== Trace:  1 (integer)
;== Trace:  if (word)
;== Trace:  tn (word)
;== Infix:  op (equal?)
;== Trace:  2 (integer)
;== Trace:  [trace true] (block)
;== Result: none (none)
;== Trace:  tn (word)
;== Infix:  op (lesser?)
;== Trace:  3 (integer)
;== Result: 3 (integer)
;== Trace:  trace (word)
;== Trace:  false (word)
; trace turned on by a call's first argument shows the function's call
; that is the next
tcn: 0
tcq: func [] [tcn: tcn + 1  if tcn = 3 [trace true]  0]
tcg: func [x] [x]
tcb: [add tcq tcg 1]
do tcb do tcb do tcb
trace false
;== Result: (unset)
;== Result: (unset)
;== Trace:  0 (integer)
;== Result: 0 (integer)
;== Trace:  tcg (word)
;== Trace:  1 (integer)
;== Trace:  x (word)
;== Result: 1 (integer)
;== Result: 1 (integer)
;== Result: 1 (integer)
;== Trace:  trace (word)
;== Trace:  false (word)

; ---- function bodies that are one chain of integer ops as a whole ------------------------
fo: make object! [n: 0  add: func [k] [n: n + k // 7]]
print mold collect [repeat i 5 [keep fo/add i]] ;== [1 3 6 3 1]
print fo/n                                      ;== 1
fw: func [a b] [a * b - 1]
print mold collect [repeat i 4 [keep fw i i + 1]] ;== [1 5 11 19]
print mold reduce [fw 2.5 2  fw 3 3]            ;== [4.0 8]
; the body poked and changed between calls, and by the call before
fp: func [a] [a + 1]
r: copy []
loop 2 [append r fp 10]
poke second :fp 3 100
append r fp 10
insert second :fp to set-word! 'fz
append r fp 10
print mold r                                    ;== [11 11 110 110]
print fz                                        ;== 110
fc: func [a] [a + 1 * 2]
fcb: second :fc
print mold collect [repeat i 4 [keep fc i  if i = 2 [poke fcb 2 '-]]] ;== [4 6 4 6]
append fcb [+ 1000]
print fc 1                                      ;== 1000
; the op re-set to another op, to a function, the operand a decimal or a string
fs: func [a] [a + 10]
print mold collect [repeat i 3 [keep fs i  if i = 2 [set '+ :-]]] ;== [11 12 -7]
set '+ :op-saved
set '+ func [a] [a]
print error-of [fs 1]                           ;== script/invalid-op
print near-of [fs 1]                            ;== [a + 10]
set '+ :op-saved
print fs 1                                      ;== 11
print mold reduce [fs 1.5  fs 2]                ;== [11.5 12]
print error-of [fs "a"]                         ;== script/cannot-use
print near-of [fs "a"]                          ;== [a + 10]
; overflow, a zero divisor, a protected target: the ordinary errors and near
fd: func [a] [7 // a]
print mold reduce [fd 2 fd 3]                   ;== [1 1]
print error-of [fd 0]                           ;== math/zero-divide
print near-of [fd 0]                            ;== [7 // a]
gl: 0
fg: func [a] [gl: gl + a]
fg 1 fg 2
protect 'gl
print error-of [fg 3]                           ;== script/locked-word
print near-of [fg 3]                            ;== [gl: gl + a]
unprotect 'gl
print fg 4                                      ;== 7
print fg 2147483647 - 7                         ;== 2147483647
print error-of [fg 1]                           ;== math/overflow
; a collection between calls; a call inside a recursion; counts; trace
fr: func [a] [a * 2 + 1]
loop 20 [fr 3  recycle]
print fr 3                                      ;== 7
frec: func [n] [either n < 1 [fr 1] [(frec n - 1) + fr n]]
print frec 5                                    ;== 38
stats/evals/clear
loop 10 [fr 5]
print mold stats/evals/clear                    ;== [56 34 20]
fr 1 fr 1
trace true
fr 2
trace false
;== Result: (unset)
;== Trace:  fr (word)
;== Trace:  2 (integer)
;== Trace:  a (word)
;== Infix:  op (multiply)
;== Trace:  2 (integer)
;== Infix:  op (add)
;== Trace:  1 (integer)
;== Result: 5 (integer)
;== Trace:  trace (word)
;== Trace:  false (word)

; ---- a function body that starts with if, either or unless on a chain of integer ops ----
kfib: func [n] [either n < 2 [n] [(kfib n - 1) + kfib n - 2]]
print [kfib 10 kfib 1 kfib 15]                  ;== 55 1 610
print mold reduce [kfib 2.0 kfib 10]            ;== [1.0 55]
kif: func [n] [if n > 3 ['big]]
kun: func [n] [unless n > 3 ['small]]
print mold reduce [kif 5 kif 1 kun 5 kun 1 kif 5] ;== [big none none small big]
kch: func [a b] [either a * 2 + b = 10 ['ten] ['other]]
print mold reduce [kch 4 2 kch 1 1 kch 4 2 kch 3 4] ;== [ten other ten ten]
print error-of [kch 4 "x"]                      ;== script/cannot-use
; the op of the condition re-set between calls
klt: get first [<]
kcl: func [n] [either n < 2 ['lo] ['hi]]
print mold reduce [kcl 1 kcl 5]                 ;== [lo hi]
set first [<] get first [>]
print mold reduce [kcl 1 kcl 5]                 ;== [hi lo]
set first [<] func [a b] [true]
print error-of [kcl 1]                          ;== script/invalid-op
set first [<] :klt
print mold reduce [kcl 1 kcl 5]                 ;== [lo hi]
; either itself redefined, then set to if, then put back
keither: :either
kce: func [n] [either n < 2 ['yes] ['no]]
print mold reduce [kce 1 kce 3]                 ;== [yes no]
set 'either func [c a b] ['redefined]
kx: kce 1
set 'either :keither
print kx                                        ;== redefined
set 'either :if
kx: reduce [kce 1 kce 3]
set 'either :keither
print mold kx                                   ;== [['no] ['no]]
print mold reduce [kce 1 kce 3]                 ;== [yes no]
; return, errors with their near, throw, an op after the blocks
kret: func [n] [if n > 0 [return 'early] 'late]
print mold reduce [kret 1 kret 0 kret 1]        ;== [early late early]
kdiv: func [n] [either n > 0 [1 / 0] [0]]
print kdiv 0                                    ;== 0
print error-of [kdiv 1]                         ;== math/zero-divide
print near-of [kdiv 1]                          ;== [1 / 0]
kthr: func [n] [either n > 0 [throw n * 10] [0]]
print catch [kthr 0 kthr 4]                     ;== 40
kop: func [n] [either n < 2 [1] [2] + 10]
print error-of [kop 1]                          ;== script/cannot-use
; a collection in the chosen block, and the steps after the call
krec: func [n] [either n < 1 [recycle n] [1 + krec n - 1]]
print krec 20                                   ;== 20
kaft: func [n] [either n < 2 ['a] ['b] 'after]
print mold reduce [kaft 1 kaft 1]               ;== [after after]
; the body changed by poke and change between calls
kb: second :kcl
kcl 1
poke kb 4 3
print mold reduce [kcl 1 kcl 2 kcl 3]           ;== [lo lo hi]
change kb 'if
print mold reduce [kcl 1 kcl 5]                 ;== [['hi] ['hi]]
; the counts of steps and calls are those of the plain evaluation
kcs: func [n] [either n < 2 [1] [2]]
kcs 1 kcs 1
stats/evals/clear
loop 10 [kcs 1 kcs 5]
print mold stats/evals/clear                    ;== [166 64 50]
; trace turned on in the chosen block shows the call's result
ktr: func [n] [either n < 2 [trace true 1] [0]]
ktr 5 ktr 5
ktr 1
trace false
;== Result: (unset)
;== Trace:  1 (integer)
;== Result: 1 (integer)
;== Result: 1 (integer)
;== Trace:  trace (word)
;== Trace:  false (word)

; ---- a chosen block of one expression with calls among its terms ------------------------
efib: func [n] [either n < 2 [n] [(efib n - 1) + efib n - 2]]
print [efib 10 efib 1 efib 15]                  ;== 55 1 610
print mold reduce [efib 3.0 efib 10]            ;== [2.0 55]
esum: func [n] [either n < 1 [0] [1 + (esum n - 1) + esum n - 1]]
print mold reduce [esum 3 esum 0 esum 4]        ;== [7 0 15]
; the callee redefined, made a native, given another arity, made plain data
ea: func [n] [n * 10]
eb: func [n] [either n > 0 [(ea n) * ea n + 1] [0]]
print mold reduce [eb 1 eb 2 eb 1]              ;== [200 600 200]
ea: func [n] [n]
print mold reduce [eb 1 eb 2]                   ;== [2 6]
ea: :negate
print mold reduce [eb 1 eb 2]                   ;== [2 6]
ea: func [n m] [n + m]
print error-of [eb 1]                           ;== script/no-arg
print near-of [eb 1]                            ;== [ea n]
ea: func [] [5]
print mold reduce [eb 1 eb 3]                   ;== [2 4]
ea: 7
print mold reduce [eb 1 eb 3]                   ;== [2 4]
ea: func [n] [n * 10]
print mold reduce [eb 1 eb 2]                   ;== [200 600]
; the op re-set between calls, and no op
emul: get first [*]
set first [*] get first [-]
print mold reduce [eb 1 eb 2]                   ;== [-1 -1]
set first [*] func [a b] [a]
print error-of [eb 1]                           ;== script/invalid-op
set first [*] :emul
print mold reduce [eb 1 eb 2]                   ;== [200 600]
; the chosen block, its paren and the callee's body poked and changed between calls
ec: func [n] [either n > 0 [(ea n) + ea n] [0]]
ecb: pick second :ec 5
print mold reduce [ec 1 ec 2]                   ;== [20 40]
poke ecb 2 '-
print mold reduce [ec 1 ec 2]                   ;== [0 0]
poke first ecb 2 3
print mold reduce [ec 1 ec 2]                   ;== [20 10]
change first ecb [negate 4]
print mold reduce [ec 1 ec 2]                   ;== [-14 -24]
append ecb [+ 1000]
print mold reduce [ec 1 ec 2]                   ;== [-10014 -10024]
append ecb [7]
print mold reduce [ec 1 ec 2]                   ;== [7 7]
poke second :ea 3 100
print mold reduce [ec 1 ec 2]                   ;== [7 7]
ea: func [n] [n * 10]
; errors and their near, in the paren, in the call after the op, of the op itself
ez: func [n] [either n > 5 [1 / 0] [n]]
ed: func [n] [either n > 0 [(ez n) + ez n] [0]]
ed2: func [n] [either n > 0 [(ez 1) + ez n] [0]]
print mold reduce [ed 1 ed 0 ed2 1]             ;== [2 0 2]
print error-of [ed 6]                           ;== math/zero-divide
print near-of [ed 6]                            ;== [1 / 0]
print error-of [ed2 6]                          ;== math/zero-divide
print near-of [ed 1 ed2 6]                      ;== [1 / 0]
es: func [n] [either n > 0 [(ez n) + es2 n] [0]]
es2: func [n] ["text"]
print error-of [es 1]                           ;== script/cannot-use
print near-of [es 1]                            ;== [(ez n) + es2 n]
; return, throw and break from inside a term
er: func [n] [either n > 0 [(return 'early) + er n - 1] [0]]
ercall: func [n] [either n > 0 [(er2 n) + er2 n] [0]]
er2: func [n] [either n > 1 [return n * 100] [1]]
print mold er 1                                 ;== early
print mold reduce [ercall 1 ercall 2]           ;== [2 400]
et: func [n] [either n > 3 [throw n] [n]]
eth: func [n] [either n > 0 [(et n) + et n + 2] [0]]
print mold reduce [catch [eth 1] catch [eth 4] catch [eth 2]] ;== [4 4 4]
ebr: func [] [break/return 9]
ebl: func [n] [either n > 0 [(ebr) + ebr] [0]]
print mold loop 3 [ebl 1]                       ;== 9
print mold loop 3 [ebl 0]                       ;== 0
; a collection inside the terms, with a series on the left of the op
eblk: func [n] [either n < 1 [recycle reduce [n copy "abc"]] [reduce [n copy "abc"]]]
eq: func [n] [either n >= 0 [(eblk n) = eblk n] [false]]
print mold reduce [eq 0 eq 1 eq 0]              ;== [true true true]
erec: func [n] [either n < 1 [recycle 1] [(erec n - 1) + erec n - 1]]
print erec 6                                    ;== 64
; the counts of steps and calls are those of the plain evaluation
efib 5 efib 5
stats/evals/clear
loop 3 [efib 6]
print mold stats/evals/clear                    ;== [678 337 189]
esum 2
stats/evals/clear
esum 3
print mold stats/evals/clear                    ;== [144 76 37]
; trace turned on inside the first term shows the rest of the expression
etr-on: false
etr: func [n] [either n < 2 [if all [etr-on n = 0] [trace true] n] [(etr n - 2) + etr n - 1]]
etr 2 etr 2
etr-on: true
etr 2
trace false
;== Result: (unset)
;== Result: (unset)
;== Trace:  n (word)
;== Result: 0 (integer)
;== Result: 0 (integer)
;== Infix:  op (add)
;== Trace:  etr (word)
;== Trace:  n (word)
;== Infix:  op (subtract)
;== Trace:  1 (integer)
;== Trace:  either (word)
;== Trace:  n (word)
;== Infix:  op (lesser?)
;== Trace:  2 (integer)
;== Trace:  [if all [etr-on n = 0] [trace true] n] (block)
;== Trace:  [(etr n - 2) + etr n - 1] (block)
;== Trace:  if (word)
;== Trace:  all (word)
;== Trace:  [etr-on n = 0] (block)
;== Trace:  etr-on (word)
;== Trace:  n (word)
;== Infix:  op (equal?)
;== Trace:  0 (integer)
;== Result: none (none)
;== Trace:  [trace true] (block)
;== Result: none (none)
;== Trace:  n (word)
;== Result: 1 (integer)
;== Result: 1 (integer)
;== Result: 1 (integer)
;== Result: 1 (integer)
;== Trace:  trace (word)
;== Trace:  false (word)

; ---- trace shows the steps and leaves the results alone ---------------------------------
trace true
tr: either 1 < 2 [not false] [0]
trace false
;== Result: (unset)
;== Trace:  tr: (set-word)
;== Trace:  either (word)
;== Trace:  1 (integer)
;== Infix:  op (lesser?)
;== Trace:  2 (integer)
;== Trace:  [not false] (block)
;== Trace:  [0] (block)
;== Trace:  not (word)
;== Trace:  false (word)
;== Result: true (logic)
;== Result: true (logic)
;== Trace:  trace (word)
;== Trace:  false (word)
print tr                                        ;== true

; ---- a type test's type, kept by its spec, read again when the spec changes ----
ts: third :integer?  tn: last ts
tt: func [] [reduce [integer? 1 integer? "a" integer? [] integer? none]]
print mold tt                                   ;== [true false false false]
poke ts 4 last third :string?
print mold tt                                   ;== [false true false false]
poke ts 4 last third :series?
print mold tt                                   ;== [false true true false]
change back tail ts "no type"
print mold tt                                   ;== [false false false false]
poke ts 4 tn
print mold tt                                   ;== [true false false false]

; ---- the steps after a call, when its arguments end elsewhere than they did ----
; The body is compiled at its second pass, the steps after each call from
; where its arguments ended then; the third pass changes where they end.
f1: func [a] [a]
k: 5
r: copy []
repeat i 4 [append r f1 k 10 append r i if i = 2 [k: func [x] [x * 3]]]
print mold r                                    ;== [5 1 5 2 30 3 30 4]
k: func [x] [x * 3]
r: copy []
repeat i 4 [append r f1 k 10 append r i if i = 2 [k: 7]]
print mold r                                    ;== [30 1 30 2 7 3 7 4]
f2: func [a] [a]
r: copy []
repeat i 4 [append r f2 1 2 append r i if i = 2 [f2: func [a b] [a + b]]]
print mold r                                    ;== [1 1 1 2 3 3 3 4]
r: copy []
repeat i 4 [append r f2 1 2 append r i if i = 2 [f2: func [a] [a]]]
print mold r                                    ;== [3 1 3 2 1 3 1 4]
; a call whose argument is a call: where it ends and what comes after
add3: func [a b c] [a + b + c]
r: copy []
repeat i 3 [append r add3 i 10 * 2 add3 1 1 1 append r i + 100 if i = 1 [add3: func [a] [a]]]
print mold r                                    ;== [24 101 2 102 3 103]
