Tovra [Title: "Conformance: control flow, catch/throw, errors"]

; ---- all / any / case / switch ---------------------------------------------------
print [all [] any [] all [1 none 2] any [none 3] all [1 false] any [false none]]
;== true none none 3 none none
print [case [false 1 true 2] case [false 1] case [true] case/all [true prin "a" true 2]]
;== a2 none true 2
print [error-of [case [()]] error-of [while [] [1]] error-of [until []] error-of [else]]
;== script/no-return script/no-return script/no-return script/else-gone
print [switch/default 5 [1 ["a"]] ["def"] switch/default 3 [1 [2]] 99 switch 3 [1 [2]]]
;== def 99 none
print [switch "A" ["a" [1]] switch 'b [a b [2]] switch/all 1 [1 [prin "x" 1] 1 [prin "y" 2]]]
;== xy1 2 2

; ---- loops ----------------------------------------------------------------------
print [unset? loop 0 [1] loop 3 [break/return 7] unset? loop 2 [break]]
;== true 7 true
n: 0 repeat i 3 [n: n + 1 i: 10] print n                ;== 1
n: 0 r: repeat i 4 [n: n + i] print [n r]                 ;== 10 10
foreach [a b] [1 2 3] [print [a b]]
;== 1 2
;== 3 none
print [mold foreach x [] [x] foreach x "ab" [x] foreach x #{0102} [x] error-of [foreach [a 1] [1 2] [a]]]
;== none b 2 script/invalid-arg
b: [1 2 3] foreach x b [if x = 1 [append b 4]] print mold b   ;== [1 2 3 4]
print mold foreach [k v] make hash! [a 1 b 2] [reduce [k v]]   ;== [b 2]
print foreach x make list! [1 2 3] [x]                   ;== 3
; a walk over a list follows nodes the body removes or inserts after the current one
l: make list! [1 2 3] r: copy [] foreach x l [append r x if x = 1 [remove next l]] print mold r   ;== [1 3]
l: make list! [1 2 3] r: copy [] foreach x l [append r x if x = 1 [insert next l 9]] print mold r ;== [1 9 2 3]
l: make list! [1 2 3 4] r: copy [] foreach x l [append r x if x = 2 [remove find head l 2]] print mold r   ;== [1 2 3 4]
l: make list! [1 2 3 4] print mold head remove-each x l [if x = 1 [remove find head l 2] x = 3]   ;== make list! [1 4]
b: [1 2 3 4] print [mold remove-each x b [even? x] mold b]    ;== [1 3] [1 3]
i: 0 print [while [i < 3] [i: i + 1] mold while [false] [1] until [i: i - 1 i = 0]]
;== 3 none true
f: func [] [while [return 5] [1] 6] print f              ;== 5
n: 0 r: for i 1 3 1 [n: n + 1 i * 10] print [n r]          ;== 3 30
r: copy [] for i 3 1 -1 [append r i] print mold r         ;== [3 2 1]
r: copy [] for i 1.0 2.0 0.5 [append r i] print mold r    ;== [1.0 1.5 2.0]
print [error-of [for i 1 3.0 1 [i]] error-of [for i [1] [2] 1 [i]]] ;== script/expect-arg script/invalid-arg
s: "abcd" r: copy "" for p s skip s 2 1 [append r first p] print r   ;== abc
; a series range ending at the tail runs there once and stops
s: "abc" r: copy [] for p s tail s 1 [append r index? p] print mold r   ;== [1 2 3 4]
r: copy [] for p s tail s 2 [append r index? p] print mold r            ;== [1 3 4]
r: copy [] for p s next s 0 [append r index? p] print mold r            ;== [1]
r: copy [] for p tail s s -1 [append r index? p] print mold r           ;== [4 3 2 1]
b: [1 2 3 4 5] forskip b 2 [prin first b] print [" at" index? b]    ;== 135 at 1
b: next [1 2 3] forall b [prin first b] print ""       ;== 23
print error-of [forskip b 0 [1]]                         ;== script/invalid-arg
n: 0 forever [n: n + 1 if n = 4 [break]] print n        ;== 4

; ---- catch / throw --------------------------------------------------------------
print [catch [throw 1] catch/name [throw/name 2 'a] [b a] catch [1 + 1]]   ;== 1 2 2
print catch/name [catch/name [throw/name 3 'a] 'b] 'a        ;== 3
thrower: func [[throw] x] [return x] outer: func [] [thrower 5 6] print outer   ;== 5

; ---- try / disarm / attempt ------------------------------------------------------
print error? e: try [1 / 0]                               ;== true
d: disarm :e print [d/code d/type d/id]                   ;== 400 math zero-divide
print [attempt [1 / 0] attempt [5] error-of [make error! "boom"]]    ;== none 5 user/message
guard: func [[catch] x] [if x < 0 [throw make error! "neg"] x]
print [error-of [guard -1] guard 4]                      ;== user/message 4
print error-of [cause-error 'script 'invalid-arg 5]        ;== script/invalid-arg
; an error thrown on by throw-on-error is raised again by the caller marked catch
safe-div: func [[catch] a b] [throw-on-error [a / b]]
print [safe-div 6 3 error-of [safe-div 1 0]]               ;== 2 math/zero-divide

; ---- dispatch: a time-out handler may answer nothing; the word break ends the loop ------
n: 0 dispatch [0.01 [n: n + 1 if n = 3 ['break]]] print n    ;== 3
n: 0 print catch [dispatch [0.01 [n: n + 1 if n = 2 [throw 'out] print "tick"]]]
;== tick
;== out
