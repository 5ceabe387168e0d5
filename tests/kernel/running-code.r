Tovra [Title: "Code that is running stays alive when the code takes it out of every value"]

; Each case runs code that clears, shortens or replaces the block holding
; it (or its function's spec) and then collects and allocates, so that a
; block freed while it runs would be reused under it.
churn: does [recycle loop 100 [copy "xxxxxxxxxxxxxxxxxxxxxxxx"] 1]

run-table "running" [  ;== running 34 cases
    [b: [(clear b churn 1)] do b]                                          1
    [b: [(clear b churn) 2 + 3] do b]                                      1
    [b: [1 (b: none churn 7)] do b]                                        7
    [sb: [1 [clear sb churn 1 + 1]] switch 1 sb]                           2
    [sb: [1 [clear sb churn 1 + 1]] switch/all 1 sb]                       2
    [sb: [2 [3]] switch/default 1 sb [clear sb churn 4]]                   4
    [c: [x (clear c churn 1)] compose c]                                   [x 1]
    [c: [x [y (clear c churn 2) z]] compose/deep c]                        [x [y 2 z]]
    [c: [x [(clear c churn 3) [(churn 4)]]] compose/deep c]                [x [3 [4]]]
    [r: ["a" (clear r churn)] parse "a" r]                                 true
    [r: ["a" ["b" (clear r churn) "c"]] parse "abc" r]                     true
    [r: [into ["x" (clear r churn)]] parse [["x"]] r]                      true
    [s: [["x" (clear s churn)] "y"] parse ["x" "y"] [some s]]              false
    [a: [10 20] c: [a/(clear c churn 1)] do c]                             10
    [a: [10 20] c: [a/(clear c churn 2)] reduce c]                         [20]
    [o: context [p: [5 6]] c: [o/p/(clear c churn 2)] do c]                6
    [cb: [true [clear cb churn 8]] case cb]                                8
    [ab: [(clear ab churn true) 9] all ab]                                 true
    [ab: [(clear ab churn none) 9] any ab]                                 none
    [ab: [(remove back tail ab churn 1) 2 9] all ab]                       2
    [fb: [x 1 [clear fb churn x]] foreach [x] [4] third fb]                4
    [lb: [[clear lb churn 3]] loop 2 first lb]                             3
    [wb: [[clear wb churn false] [1]] while first wb second wb]            none
    [rb: [(clear rb churn 1) (2)] reduce rb]                               [1]
    [rb: [(remove back tail rb churn 1) 2 3] reduce rb]                    [1 2]
    [eb: [either true [clear eb churn 5] [6]] do eb]                       5
    [ib: [if true [clear ib churn 5]] do ib]                               5
    [ub: [unless false [clear ub churn 5]] do ub]                          5
    [f: func [] [clear second :f churn 11] f]                              []
    [f: func [] [remove back tail second :f churn 11 12] f]                11
    [f: func [] [f: none churn 12] f]                                      12
    [f: func [x] [(clear second :f churn x + 1)] f 12]                     13
    [db: [do [clear db churn 14]] do db]                                   14
    [tb: [try [clear tb churn 15]] do tb]                                  15
]

; A function's spec, which `third` hands out itself, changed under it: the
; arguments are checked against what the spec says now, never read outside
; it; an argument whose type block the spec no longer has takes nothing.
run-table "specs" [  ;== specs 11 cases
    [f: func ["doc" a [integer!]] [a] remove third :f f 1]                  1
    [f: func ["doc" a [integer!]] [a] remove third :f f "x"]                [error script/expect-arg]
    [f: func [a [integer!]] [a] clear third :f churn f 1]                   [error script/expect-arg]
    [f: func [a [integer!] b [string!]] [b] remove/part third :f 2 churn f 1 "x"]  [error script/expect-arg]
    [f: func [a b [string!]] [b] remove third :f churn f "y" "x"]          "x"
    [f: func [a [integer!] b] [b] append clear third :f [b] churn f 1 2]    [error script/expect-arg]
    [f: func [a [integer!]] [a] insert third :f [x [string!]] f 2]          2
    [f: func [a [integer!]] [a] change next third :f reduce [reduce [string!]] f "s"]  "s"
    [f: func [a [integer!]] [a] change next third :f reduce [reduce [string!]] f 3]    [error script/expect-arg]
    [f: func [a [block!]] [a] clear second third :f f [1]]                  [error script/expect-arg]
    [f: func [a b [integer!]] [b] reverse third :f f 1 2]                   [error script/expect-arg]
]

; Natives: their routines rely on the types, so a spec emptied through
; `third` leaves them refusing, never taking what they cannot handle.
s: copy third :find clear third :find churn
print error-of [find [1 2] 2]                               ;== script/expect-arg
insert third :find s
print mold find [1 2] 2                                     ;== [2]
s: copy third :either clear third :either churn
print error? try [either true [1] [2]]                       ;== true
insert third :either s
print either true [1] [2]                                   ;== 1
s: copy third :if clear third :if churn
print error? try [if true [3]]                               ;== true
insert third :if s
print if true [3]                                           ;== 3
