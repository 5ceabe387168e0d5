Tovra [Title: "Set and text natives"]

; ---- sets -------------------------------------------------------------------
print mold union [a b] [b c]                               ;== [a b c]
print mold intersect "abc" "bcd"                           ;== "bc"
print mold exclude [1 2 3] [2]                             ;== [1 3]
print mold difference [1 2] [2 3]                          ;== [1 3]
print mold unique [1 1 2]                                  ;== [1 2]
print mold union/skip [a 1 b 2] [a 1 c 3] 2                ;== [a 1 b 2 c 3]
print mold union ["a"] ["A"]                               ;== ["a"]
print mold union/case ["a"] ["A"]                          ;== ["a" "A"]
print mold unique "aAbBa"                                  ;== "ab"
print mold union %ab %bc                                   ;== "abc"
print error-of [union "a" [a]]                             ;== script/expect-set

; ---- text -------------------------------------------------------------------
s: "abc" uppercase/part s 2 print s                        ;== ABc
print lowercase "HeLLo"                                    ;== hello
print mold uppercase #"a"                                  ;== #"A"
print mold entab "        x"                               ;== "^-^-x"
print mold detab "ab^-c"                                   ;== "ab  c"
print mold detab/size "a^-b^-" 0                           ;== "ab"
print mold reverse [1 2 3]                                 ;== [3 2 1]
print reverse 1x2                                          ;== 2x1
print mold reverse/part [1 2 3] 2                          ;== [2 1 3]
print reverse 1.2.3                                        ;== 3.2.1
print [shift -8 1 shift/logical -8 1 shift/left 1 33]      ;== -4 2147483644 2
print mold shift/part #{818181} 1 1                        ;== #{408181}
print mold shift/logical #{8181} 1                         ;== #{C0C0}
print mold shift #{80} 1                                   ;== #{40}
print mold shift/logical #{80} 1                           ;== #{C0}
print mold shift #{FF7F} 9                                 ;== #{0000}
print mold shift/logical #{FF7F} 9                         ;== #{FF00}
print mold to-hex 255                                      ;== #000000FF
print mold dehex "a%20b%zz%00"                             ;== "a b%zz%00"
s: "secret data" encloak s "key" print s = "secret data" decloak s "key" print s
;== false
;== secret data
s: "xyz" encloak s "" print s = "xyz" decloak s "" print s
;== false
;== xyz
print index? minimum-of [3 1 2 1]                          ;== 2
print index? maximum-of/skip [a 9 b 1 c 5] 2               ;== 5
print mold minimum-of []                                   ;== none

; ---- set, text and series native edge cases --------------------------------------

probe union [a b] [b c]                 ;== [a b c]
probe intersect "abc" "bcd"             ;== "bc"
probe exclude [1 2 3] [2]               ;== [1 3]
probe difference [1 2] [2 3]            ;== [1 3]
probe unique [1 1 2]                    ;== [1 2]
probe union/skip [a 1 b 2] [a 1 c 3] 2  ;== [a 1 b 2 c 3]
e: disarm try [union "a" [a]]
probe reduce [error-name e e/arg1 e/arg2]     ;== [script/expect-set string! block!]

s: "abc" uppercase/part s 2 probe s     ;== "ABc"

probe entab "        x"                 ;== "^-^-x"
probe detab "ab^-c"                     ;== "ab  c"

probe reverse [1 2 3]                   ;== [3 2 1]
probe reverse 1x2                       ;== 2x1
probe reverse/part [1 2 3] 2            ;== [2 1 3]

probe shift -8 1                        ;== -4
probe shift/logical -8 1                ;== 2147483644
probe shift/left 1 33                   ;== 2

probe to-hex 255                        ;== #000000FF

d: #{0102030405}
probe d = decloak encloak copy d "key" "key" ;== true
probe d = decloak encloak copy d "key" "other" ;== false
; an empty key is the built-in default key: cloaked data decloaks again,
; with /with too, and the key is a real one (not the same as no change)
foreach [with key] [false "" true "" false #{} true #{}] [
    e: either with [encloak/with copy d key] [encloak copy d key]
    r: either with [decloak/with copy e key] [decloak copy e key]
    print [with d <> e d = r]
]
;== false true true
;== true true true
;== false true true
;== true true true
; the empty key at the tail of a longer string counts as empty
probe equal? encloak copy d "" encloak copy d tail "abc"   ;== true
probe equal? encloak copy d "" encloak copy d "key"   ;== false
