Tovra [Title: "Evaluator: expressions, arguments, calls and paths"]

; The code of the error a block raises, or none-raised.
; ---- operators: strictly left to right, no precedence ----------------------
print 1 + 2 * 3                                 ;== 9
print 2 * 3 + 1                                 ;== 7
print - 5                                       ;== -5
x: - 5 print x                                  ;== -5
print 10 - - 3                                  ;== 13
print (1 + 2) * (3 + 4)                         ;== 21
print 1 + (2 * 3)                               ;== 7
print error-of [1 +]                            ;== script/no-op-arg
print error-of [-]                              ;== script/no-op-arg
print error-of [1 + print "right"]
;== right
;== script/no-op-arg

; ---- words ------------------------------------------------------------------
a: b: 4 print a + b                             ;== 8
print mold 'word                                ;== word
p: 'a/b/c print mold p                          ;== a/b/c
print error-of [zzz-never-set]                  ;== script/no-value
print error-of [x:]                             ;== script/need-value
print error-of [x: print "set"]
;== set
;== script/need-value

; ---- argument kinds -----------------------------------------------------------
args3: func [a 'b :c] [reduce [a b :c]]
y: 5
print mold args3 1 + 2 x y                      ;== [3 x 5]
print mold args3 1 :y (9)                       ;== [1 5 (9)]
lit-end: func ['w] [value? 'w]
print (lit-end)                                 ;== false
two: func [a b] [a]
print error-of [two 1]                          ;== script/no-arg
typed: func [a [integer!]] [a]
print error-of [typed "x"]                      ;== script/expect-arg
print error-of [typed]                          ;== script/no-arg
print error-of [typed try [1 / 0]]              ;== script/expect-arg
plain: func [a] [a]
print error-of [plain try [1 / 0]]              ;== math/zero-divide

; ---- refinements, in any order ---------------------------------------------------
refs: func [p /a x /b y] [reduce [p a x b y]]
print mold refs/b/a 0 1 2                       ;== [0 true 2 true 1]
print mold refs/a/b 0 1 2                       ;== [0 true 1 true 2]
print mold refs 0                               ;== [0 none none none none]
print error-of [refs/c 0]                       ;== script/no-refine

; ---- recursion keeps each call's arguments ------------------------------------------
sum-down: func [n] [either n = 0 [0] [n + sum-down n - 1]]
print sum-down 10                               ;== 55
fib: func [n] [either n < 2 [n] [(fib n - 1) + fib n - 2]]
print fib 15                                    ;== 610
; a call that raised inside a recursion leaves the caller's arguments
reenter: func [n] [either n = 0 [1 / 0] [error? try [reenter 0] n]]
print reenter 5                                 ;== 5
print reenter 6                                 ;== 6
; each level starts with its locals none and gets its own back after the
; level below returns; refinements, more arguments, arguments that are calls
; of the same function (read while the caller's values are in place)
loc: func [n /local t] [either t [-1] [t: n either n = 0 [0] [(loc n - 1) + t]]]
print loc 4                                     ;== 10
stride: func [n /by k] [either n <= 0 [0] [either by [k + stride/by n - k k] [n + stride n - 1]]]
print stride/by 10 3                            ;== 12
print stride 5                                  ;== 15
five: func [a b c d e] [either a = 0 [reduce [b c d e]] [five a - 1 c d e b]]
print mold five 3 1 2 3 4                       ;== [4 1 2 3]
nested: func [n m] [either n = 0 [m] [nested n - 1 nested 0 m + n]]
print nested 3 0                                ;== 6
twice: func [n] [either n = 0 [0] [n + twice negate negate n - 1]]
print twice 4                                   ;== 10
; a return met while a recursive call's arguments are gathered is the
; caller's; the caller's own arguments stay
early: func [n] [either n > 2 [reduce [early (either n = 4 [return n * 10] [n - 1]) n]] [n]]
print mold early 5                              ;== [40 5]
; an error passing through three levels leaves the one that caught it its own
mid: func [n /local t] [
    t: n * 2
    either n = 0 [1 / 0] [either n = 3 [reduce [error? try [mid n - 1] n t]] [mid n - 1]]
]
print mold mid 3                                ;== [true 3 6]
; the same with more values than a call's entry counts (300 locals)
spec: copy [n /local]
repeat i 300 [append spec to word! join "v" i]
bigsum: func spec [v1: n v300: n * 2 either n = 0 [0] [(bigsum n - 1) + v1 + v300]]
print bigsum 4                                  ;== 30
bigmid: func spec [
    v1: n v300: n * 2
    either n = 0 [1 / 0] [either n = 3 [reduce [error? try [bigmid n - 1] v1 v300]] [bigmid n - 1]]
]
print mold bigmid 3                             ;== [true 3 6]
; after a recursion returns, the function's words read the outer call's values
keep: func [n] [n either n = 0 [0] [keep n - 1]]
keep 3
print get first second :keep                    ;== 3
; a break met while a call's arguments are gathered ends the call and pops
; its entry (the function is not left running): afterwards the function's
; words read the next call's values, for a first call and a recursive one
once: func [n] [n]
loop 1 [once break]
once 8
print get first second :once                    ;== 8
again: func [n] [n either n = 0 [loop 1 [again break] 0] [again n - 1]]
again 2
print get first second :again                   ;== 2
again 1
print get first second :again                   ;== 1

; ---- return, exit, throw and the [throw] [catch] attributes ------------------------
f: func [] [return 5 99]
print f                                         ;== 5
f: func [] [exit 99]
print value? 'f                                 ;== true
print catch [throw 7 99]                        ;== 7
;; a break, return or throw on the left of an op ends the step: the op and
;; its right side are not evaluated
print catch [(throw 1) + do [print "right" 2]]  ;== 1
pr: func [] [(return 1) + do [print "right" 2]]
print pr                                        ;== 1
print loop 2 [(break/return 3) * do [print "right" 2]] ;== 3
print catch [x: (throw 4) - 1]                  ;== 4
print catch [(throw 5) + 1 + 2]                 ;== 5
inner: func [[throw]] [return 5]
outer: func [] [inner 10]
print outer                                     ;== 5
inner2: func [] [return 5]
outer2: func [] [inner2 10]
print outer2                                    ;== 10
thrower: func [[catch]] [throw make error! "boom"]
e: disarm try [thrower]
print error-name e                              ;== user/message
print mold e/near                               ;== [thrower]

; ---- paths ------------------------------------------------------------------------
p: 1x2 p/x: 10 print p                          ;== 10x2
print p/y                                       ;== 2
bl: [1x2 3x4] bl/2/y: 7 print mold bl           ;== [1x2 3x7]
o: make object! [pos: 1x1]
o/pos/x: 5 print o/pos                          ;== 5x1
bl: [1 2 3] i: 3 print bl/:i                    ;== 3
print bl/(i - 1)                                ;== 2
print bl/2: 9                                   ;== 9
print mold bl                                   ;== [1 9 3]
print error-of [p/x:]                           ;== script/need-value
pf: func [/twice n] [either twice [n * 2] [1]]
holder: reduce [:pf]
print holder/1                                  ;== 1

; ---- datatypes ----------------------------------------------------------------------
print mold to datatype! 'integer!               ;== integer!
print mold to datatype! 'list!                  ;== list!
print error-of [to datatype! 'foo]              ;== script/invalid-arg
print integer! = integer!                       ;== true
print integer! = block!                         ;== false
print mold first datatypes                      ;== end!
print length? datatypes                         ;== 54
print error-of [to unset! 1]                    ;== script/cannot-use
print error-of [make end! 1]                    ;== script/cannot-use
