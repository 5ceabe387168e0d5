Tovra [Title: "Control-flow natives"]

; The code of the error a block raises, or none-raised.
; ---- conditionals --------------------------------------------------------
print mold if true [1]                          ;== 1
print mold if false [1]                         ;== none
print mold if none [1]                          ;== none
print mold if 0 [1]                             ;== 1
print mold if/else false [1] [2]                ;== 2
print mold if/else true [1] [2]                 ;== 1
print mold either [] ["t"] ["f"]                ;== "t"
print mold either none ["t"] ["f"]              ;== "f"
print mold unless false [3]                     ;== 3
print mold unless 1 [3]                         ;== none
print mold reduce [not none not false not 0 not true not []]
;== [true true false false false]

; ---- all / any -------------------------------------------------------------
print mold all []                               ;== true
print mold all [1 2 3]                          ;== 3
print mold all [1 none 2]                       ;== none
print mold all [1 false]                        ;== none
print mold any []                               ;== none
print mold any [none 3]                         ;== 3
print mold any [none 1 2]                       ;== 1
print mold any [false none]                     ;== none
x: 0 all [x: 1 none x: 2] print x               ;== 1
x: 0 any [x: 1 x: 2] print x                    ;== 1
; an error value that an expression answers counts as true
print error? all [1 try [1 / 0]]                ;== true

; ---- case ------------------------------------------------------------------
print mold case [false 1 true 2]                ;== 2
print mold case [false 1]                       ;== none
print mold case [true]                          ;== true
print mold case [1 > 2 ["a"] 2 > 1 ["b"]]       ;== "b"
print mold case [true [print "in"]]             ;== in
;== true
n: 0
print mold case/all [true [n: n + 1] false [n: 99] true [n: n + 10]]   ;== 11
print n                                         ;== 11
print error-of [case [() 1]]                    ;== script/no-return

; ---- switch ----------------------------------------------------------------
print mold switch 2 [1 ["one"] 2 ["two"]]       ;== "two"
print mold switch "B" ["a" [1] "b" [2]]         ;== 2
print mold switch 1 [1 2 ["x"] 3 ["y"]]         ;== "x"
print mold switch 5 [1 ["a"]]                   ;== none
print mold switch 1 [1]                         ;== none
print mold switch/default 5 [1 ["a"]] ["d"]     ;== "d"
print mold switch/default 5 [1 ["a"]] 7         ;== 7
print mold switch/default 1 [1 ["a"]] ["d"]     ;== "a"
n: 0
print mold switch/all 1 [1 [n: n + 1] 2 [n: 100] 1 [n: n + 10]]       ;== 11
print n                                         ;== 11

; ---- loop / repeat / while / until --------------------------------------------
print unset? loop 0 [1]                         ;== true
print unset? loop -5 [1]                        ;== true
print mold loop 3 [break/return 7]              ;== 7
n: 0 print mold loop 4 [n: n + 1]               ;== 4
print unset? loop 3 [break]                     ;== true
n: 0 repeat i 3 [n: n + i] print n              ;== 6
n: 0 repeat i 3 [n: n + 1 i: 10] print n        ;== 1
print unset? repeat i 0 [i]                     ;== true
print mold repeat c "ab" [c]                    ;== #"b"
print mold repeat b #{0102} [b]                 ;== 2
out: copy [] repeat v next [a b c] [append out v] print mold out       ;== [b c]
print mold repeat i 5 [if i = 3 [break/return i * 10]]                 ;== 30
; the loop word is local to the loop
i: 'outer repeat i 2 [] print i                 ;== outer
n: 0 print mold while [n < 3] [n: n + 1]        ;== 3
print mold while [false] [1]                    ;== none
n: 0 print mold while [true] [n: n + 1 if n = 5 [break/return n]]     ;== 5
print error-of [while [()] [1]]                 ;== script/no-return
n: 0 print mold until [n: n + 1 n = 4]          ;== true
print n                                         ;== 4
print mold until [break/return "out"]           ;== "out"
print error-of [until []]                       ;== script/no-return

; ---- foreach / remove-each ------------------------------------------------------
out: copy [] foreach x [1 2 3] [append out x * 2] print mold out       ;== [2 4 6]
out: copy [] foreach [a b] [1 2 3] [append/only out reduce [a b]] print mold out
;== [[1 2] [3 none]]
print mold foreach x [] [x]                     ;== none
print mold foreach x [1 2 3] [x]                ;== 3
print mold foreach x [1 2 3] [if x = 2 [break/return 'two]]           ;== two
print mold foreach c "hi" [c]                   ;== #"i"
print mold foreach b #{FF} [b]                  ;== 255
x: 'outer foreach x [1] [] print x              ;== outer
print error-of [foreach [a 1] [1 2] []]         ;== script/invalid-arg
print error-of [foreach [] [1 2] []]            ;== script/invalid-arg
; the body may change the series it walks
blk: [1 2 3] out: copy [] foreach x blk [append out x if x = 1 [append blk 4]]
print mold out                                  ;== [1 2 3 4]
print mold remove-each x [1 2 3 4] [even? x]    ;== [1 3]
print mold remove-each [a b] [1 2 3 4 5 6] [a = 3]                    ;== [1 2 5 6]
print mold remove-each c "a-b-c" [c = #"-"]     ;== "abc"
print mold remove-each x next [1 2 3 4] [true]  ;== []
blk: [1 2 3 4] remove-each x blk [if x = 3 [break] x = 1] print mold blk
;== [2 3 4]
print mold remove-each [a b] "aXbXc" [b = #"X"]                      ;== "c"
print mold remove-each b #{010203} [b = 2]      ;== #{0103}
out: copy [] foreach w 'a/b/c [append out w] print mold out          ;== [a b c]

; ---- break and return through natives that evaluate code ----------------------
f: func [] [while [return 'from-cond] [1] 'after]
print mold f                                    ;== from-cond
f: func [] [foreach x [1 2] [if x = 2 [return x * 100]] 'after]
print mold f                                    ;== 200
f: func [] [loop 3 [case [true [either true [return 'deep] [1]]]] 'after]
print mold f                                    ;== deep
f: func [] [all [1 exit] 'after]
print unset? f                                  ;== true
print mold loop 2 [foreach x [1 2] [if x = 2 [break/return 'inner]] 'outer-next]
;== outer-next
print mold catch [loop 5 [throw 'thrown]]       ;== thrown

; ---- catch / throw ---------------------------------------------------------------
print mold catch [throw 1]                      ;== 1
print mold catch [1 + 1]                        ;== 2
print mold catch/name [throw/name 1 'a] 'a      ;== 1
print mold catch/name [throw/name 1 'a] [b a]   ;== 1
print mold catch [catch/name [throw/name 1 'a] 'b]                    ;== 1
print mold catch/name [catch [throw/name 2 'a]] 'b                    ;== 2
print mold catch/name [catch/name [throw/name 3 'A] 'b] 'a            ;== 3
print mold catch/name [catch [throw 4]] 'x      ;== 4

; ---- try / disarm / comment / else -------------------------------------------------
print mold try [1 + 2]                          ;== 3
e: disarm try [1 / 0]
print [e/code e/type e/id]                      ;== 400 math zero-divide
print object? disarm try [make error! "oops"]   ;== true
print unset? comment "anything"                 ;== true
print error-of [else]                           ;== script/else-gone
print error-of [1 + 1]                          ;== none
