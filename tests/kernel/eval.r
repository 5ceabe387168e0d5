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
print code-of [1 +]                             ;== 307
print code-of [-]                               ;== 307
print code-of [1 + print "right"]
;== right
;== 307

; ---- words ------------------------------------------------------------------
a: b: 4 print a + b                             ;== 8
print mold 'word                                ;== word
p: 'a/b/c print mold p                          ;== a/b/c
print code-of [zzz-never-set]                   ;== 300
print code-of [x:]                              ;== 301
print code-of [x: print "set"]
;== set
;== 301

; ---- argument kinds -----------------------------------------------------------
args3: func [a 'b :c] [reduce [a b :c]]
y: 5
print mold args3 1 + 2 x y                      ;== [3 x 5]
print mold args3 1 :y (9)                       ;== [1 5 (9)]
lit-end: func ['w] [value? 'w]
print (lit-end)                                 ;== false
two: func [a b] [a]
print code-of [two 1]                           ;== 302
typed: func [a [integer!]] [a]
print code-of [typed "x"]                       ;== 303
print code-of [typed]                           ;== 302
print code-of [typed try [1 / 0]]               ;== 303
plain: func [a] [a]
print code-of [plain try [1 / 0]]               ;== 400

; ---- refinements, in any order ---------------------------------------------------
refs: func [p /a x /b y] [reduce [p a x b y]]
print mold refs/b/a 0 1 2                       ;== [0 true 2 true 1]
print mold refs/a/b 0 1 2                       ;== [0 true 1 true 2]
print mold refs 0                               ;== [0 none none none none]
print code-of [refs/c 0]                        ;== 310

; ---- recursion keeps each call's arguments ------------------------------------------
sum-down: func [n] [either n = 0 [0] [n + sum-down n - 1]]
print sum-down 10                               ;== 55
fib: func [n] [either n < 2 [n] [(fib n - 1) + fib n - 2]]
print fib 15                                    ;== 610
; a call that raised inside a recursion leaves the caller's arguments
reenter: func [n] [either n = 0 [1 / 0] [error? try [reenter 0] n]]
print reenter 5                                 ;== 5
print reenter 6                                 ;== 6

; ---- return, exit, throw and the [throw] [catch] attributes ------------------------
f: func [] [return 5 99]
print f                                         ;== 5
f: func [] [exit 99]
print value? 'f                                 ;== true
print catch [throw 7 99]                        ;== 7
inner: func [[throw]] [return 5]
outer: func [] [inner 10]
print outer                                     ;== 5
inner2: func [] [return 5]
outer2: func [] [inner2 10]
print outer2                                    ;== 10
thrower: func [[catch]] [throw make error! "boom"]
e: disarm try [thrower]
print e/code                                    ;== 800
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
print code-of [p/x:]                            ;== 301
pf: func [/twice n] [either twice [n * 2] [1]]
holder: reduce [:pf]
print holder/1                                  ;== 1

; ---- datatypes ----------------------------------------------------------------------
print mold to datatype! 'integer!               ;== integer!
print mold to datatype! 'list!                  ;== list!
print code-of [to datatype! 'foo]               ;== 305
print integer! = integer!                       ;== true
print integer! = block!                         ;== false
print mold first datatypes                      ;== end!
print length? datatypes                         ;== 54
print code-of [to unset! 1]                     ;== 312
print code-of [make end! 1]                     ;== 312
