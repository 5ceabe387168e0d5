Tovra [Title: "Base code: function makers and errors"]

; ---- func, function, does, has, context ---------------------------------------
f: func [a b] [a + b]
print f 1 2                                         ;== 3
g: function [a] [t] [t: a * 2 t]
print g 4                                           ;== 8
print mold first :g                                 ;== [a /local t]
h: does [42]
print h                                             ;== 42
k: has [x] [x: 5 x + 1]
print k                                             ;== 6
print value? 'x                                     ;== false
o: context [a: 1 b: a + 1]
print o/b                                           ;== 2

; func has the catch attribute: an error in the spec is reported at the call
print error-of [func [a a] []]                      ;== script/dup-vars

; ---- funct collects set-words as locals ---------------------------------------
fc: funct [a] [b: a + 1 c: [d: 1] b]
print fc 1                                          ;== 2
print mold first :fc                                ;== [a /local b c d]
print value? 'b                                     ;== false
fc2: funct/extern [] [keep-me: 3] [keep-me]
fc2
print keep-me                                       ;== 3
fc3: funct/with [] [n: n + 1] [n: 10]
print fc3                                           ;== 11
print fc3                                           ;== 12

; ---- closure: every call binds anew -----------------------------------------
mk: closure [n] [does [n]]
c1: mk 1
c2: mk 2
print [c1 c2]                                       ;== 1 2
print closure? :mk                                  ;== true
print closure? :f                                   ;== false

; ---- apply --------------------------------------------------------------------
print apply :f [3 4]                                ;== 7
r: func [a /twice b] [either twice [a * b * 2] [a]]
print apply :r [5 true 3]                           ;== 30
print apply :r [5 false 3]                          ;== 5
print length? apply :append [[1] [2 3] true]        ;== 2
print mold apply :append [[1] [2 3] true]           ;== [1 [2 3]]
print mold apply/only :f [1 2]                      ;== 3
print mold apply :mold ['word]                      ;== "word"

; ---- errors ------------------------------------------------------------------
e: disarm try [cause-error 'script 'invalid-arg 10]
print [error-name e e/arg1]                         ;== script/invalid-arg 10
e: disarm try [cause-error 'script 'no-refine [f x]]
print [error-name e e/arg2]                         ;== script/no-refine x
print attempt [1 + 1]                               ;== 2
print mold attempt [1 / 0]                          ;== none
te: func [] [throw-error 'math 'overflow []]
print error-of [te]                                 ;== math/overflow
print mold throw-on-error [1 + 2]                   ;== 3

; ---- debugging -------------------------------------------------------------------
v: probe [1 "a"]                                    ;== [1 "a"]
print length? v                                     ;== 2
x: 5
?? x                                                ;== x: 5
print mold third :to-integer                        ;== ["Converts to integer! value." value]
