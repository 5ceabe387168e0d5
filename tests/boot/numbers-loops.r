Tovra [Title: "Base code: numbers, loops and control"]

; ---- round, mod, modulo, sign? ----------------------------------------------
print round 2.5                                     ;== 3
print round -2.5                                    ;== -3
print round 2.4                                     ;== 2
print integer? round 2.5                            ;== true
print round/even 2.5                                ;== 2
print round/even 3.5                                ;== 4
print round/down 2.7                                ;== 2
print round/down -2.7                               ;== -2
print round/floor -2.5                              ;== -3
print round/ceiling 2.1                             ;== 3
print round/half-down 2.5                           ;== 2
print round/half-ceiling -2.5                       ;== -2
print round/to 1.2345 0.01                          ;== 1.23
print decimal? round/to 1.2345 0.01                 ;== true
print round/to 17 5                                 ;== 15
print money? round $2.50                            ;== true
print mod -1 3                                      ;== 2
print mod 7 3                                       ;== 1
print mod 6 3                                       ;== 0
print modulo -7 3                                   ;== 2
print modulo 7 -3                                   ;== 1
print sign? -5                                      ;== -1
print sign? 0                                       ;== 0
print sign? 2.5                                     ;== 1

; ---- for, forall, forskip, forever ---------------------------------------------
out: copy []
print for i 1 3 1 [append out i i * 10]             ;== 30
print mold out                                      ;== [1 2 3]
out: copy []
for i 3 1 -1 [append out i]
print mold out                                      ;== [3 2 1]
out: copy []
for i 1.0 2.0 0.5 [append out i]
print mold out                                      ;== [1.0 1.5 2.0]
print error-of [for i 1 2.0 1 [i]]                  ;== script/expect-arg
print value? 'i                                     ;== false
s: [a b c]
out: copy []
for p s at s 3 1 [append out index? p]
print mold out                                      ;== [1 2 3]
print error-of [for p [a] [b] 1 [p]]                ;== script/invalid-arg
s: [1 2 3]
out: copy []
forall s [append out first s]
print mold out                                      ;== [1 2 3]
print index? s                                      ;== 1
s: [a 1 b 2]
out: copy []
forskip s 2 [append out first s]
print mold out                                      ;== [a b]
print error-of [forskip s 0 [1]]                    ;== script/invalid-arg
n: 1
print error-of [forall n [1]]                       ;== user/message
n: 0
print forever [n: n + 1 if n = 5 [break/return n]]  ;== 5

; ---- also, quote, true?, default, resolve -----------------------------------------
print also 1 2                                      ;== 1
print mold quote (1 + 2)                            ;== (1 + 2)
print true? 0                                       ;== true
print true? none                                    ;== false
d1: none
default d1 5
print d1                                            ;== 5
default d1 6
print d1                                            ;== 5
t: context [a: 1 b: none c: 3]
src: context [a: 10 b: 20 c: 30]
unset in t 'c
resolve t src
print mold reduce [t/a t/b t/c]                     ;== [1 none 30]
resolve/all t src
print [t/a t/b]                                     ;== 10 20
t: context [a: 1 b: 2]
resolve/only/all t src [b]
print [t/a t/b]                                     ;== 1 20
print error-of [resolve/only t src 0]
;== script/out-of-range

; ---- start-up helpers --------------------------------------------------------------
print mold component? 'no-such-thing                ;== none
print unset? get/any 'queue-boot                    ;== true
; the protocols component replaces the base placeholder of set-net
print first first :set-net                          ;== settings

; ---- constants ------------------------------------------------------------------------
print [on off yes no zero]                          ;== true false true false 0
print mold reduce [tab newline cr escape null]      ;== [#"^-" #"^/" #"^M" #"^[" #"^@"]
print mold crlf                                     ;== "^M^/"
print [min 1 2 max 1 2 abs -3]                      ;== 1 2 3
print empty? []                                     ;== true
print mold to-integer "12"                          ;== 12
print mold to-block "a b"                           ;== [a b]
print value? 'to-object                             ;== false
print value? 'to-any-type                           ;== false
