Tovra [Title: "Series find and select"]

at-of: func [r] [either r [index? r] ['none]]

; ---- text -----------------------------------------------------------------
s: "abcabc"
print [
    at-of find s "bc"  at-of find s "BC"  at-of find/case s "BC"  at-of find/last s "bc"
    at-of find/tail s "bc"  at-of find/match s "ab"  at-of find/match s "bc"
    at-of find/reverse at s 6 "bc"  at-of find s ""  at-of find "abc" "abcd"
]
;== 2 2 none 5 4 3 none 2 none none
print [at-of find/skip "abcbxx" "b" 3  at-of find/skip "abcaxx" "b" 3  at-of find/part s "c" 2  at-of find/part s "c" 3]
;== 4 none none 3
print [at-of find/part at s 5 "c" -3  at-of find s #"c"  at-of find s 'c]
;== 3 3 3
print error-of [find/part s "c" "abc"]          ;== script/invalid-part

; ---- wildcards ------------------------------------------------------------
print [
    at-of find/any "xaXbXc" "*X"  index? find/any/tail "xaXbXc" "*X"
    at-of find/any "abd" "a?c"  at-of find/any "zzabc" "?b"
    at-of find/any/last "ab a" "a*b"  index? find/any/last/tail "ab a" "a*b"
    at-of find/any/last "hello" "*"  at-of find/with "a+b" "a+" "%+"
]
;== 1 6 none 3 1 3 6 1

; ---- blocks ---------------------------------------------------------------
b: [a b c b]
print [at-of find b 'b  at-of find b 'B  at-of find/last b 'b  at-of find/tail b 'b]
;== 2 2 4 3
print [at-of find [1 2 3 1 2] [1 2]  at-of find/last [1 2 3 1 2] [1 2]  at-of find [1 [2] 3] [2]  at-of find/only [1 [2] 3] [2]]
;== 1 4 none 2
print [at-of find [1 "a" x] string!  at-of find [1 "a" x] any-word!  at-of find [1 2.0] 2]
;== 2 3 none
print [at-of find/skip [a 1 b 2 c 3] 2 2  at-of find/skip [a 1 b 2 c 3] 'c 2  at-of find/match [a b] 'a]
;== none 5 2

; ---- select ---------------------------------------------------------------
print mold reduce [
    select [a 1 b 2] 'b  select [a 1 b 2] 2  select "abc" "b"  select #{616263} "a"
    select/skip [a 1 2 b 3 4] 'b 3  select/skip "abcdef" "d" 3  select/any "hello world" "h*o"
]
;== [2 none #"c" #"b" [3 4] "ef" #"r"]

; ---- comparison and find edge cases ----------------------------------------------

; numbers, money and other datatypes
probe 1 = 1.0                           ;== true
probe sort reduce [$1 1.0 $0.5 0.5]     ;== [0.5 1.0 $0.50 $1.00]
probe sort reduce ["a" 5 "b" 1]         ;== [1 5 "a" "b"]

; strings and blocks
probe "abc" = "ABC"                     ;== true
probe "abc" == "ABC"                    ;== false
probe "ab" < "abc"                      ;== true
probe [1 2] < [1 2 3]                   ;== true

; decimals that differ in the last bits are equal
probe 0.3 = (0.1 + 0.2)                 ;== true
probe 1.0 = (1.0 + 1e-16)               ;== true
probe 1.0 = 1.0000001                   ;== false

; wildcards
probe find/any/tail "aXbXc" "*X"        ;== "c"
probe find/any "axc" "a?c"              ;== "axc"
probe find/any "abc" "a?d"              ;== none
probe find/any/with/tail "aXbXc" "?+X" "?+" ;== "c"
probe find/any/with/tail "aXbXc" "+X" "?+" ;== "c"
probe find/any/with "a*c" "a*c" "?+"    ;== "a*c"
probe find/any/with "abc" "a*c" "?+"    ;== none

; /skip tries only every n-th position
probe find/skip "xbxxxx" "b" 3          ;== none
probe find/skip "xbxbxx" "b" 3          ;== "bxx"
probe find/skip [x b x x x x] 'b 3      ;== none
probe find/skip [x b x b x x] 'b 3      ;== [b x x]

; a pattern longer than the range
probe find "ab" "abc"                   ;== none
probe find/last "ab" "abc"              ;== none
probe find/reverse tail "ab" "abc"      ;== none
probe find/part "abcdef" "cd" 3         ;== none
probe find/part "abcdef" "cd" 4         ;== "cdef"

; long texts are scanned for the first byte several at a time (runs of 64,
; then 16, then bytes): a needle at every place of a 200-byte text, in both
; cases, with near-misses before it, checked against a match tried at each
; place in turn
misses: 0
repeat k 196 [
    t: head insert/dup copy "" "nx" 100
    change at t k "NeEd"
    spot: none
    repeat p 200 [if all [none? spot find/match at t p "need"] [spot: p]]
    if any [
        k <> spot
        k <> index? find t "need"
        k <> index? find t "NEED"
        k <> index? find/case t "NeEd"
        find/case t "need"
        k <> index? find/part t "need" k + 3
        find/part t "need" k + 2
        (k + 4) <> index? find/tail t "neEd"
    ] [misses: misses + 1 print ["miss at" k]]
]
print ["long-text misses" misses]     ;== long-text misses 0
t: head insert/dup copy "" "0123456789" 10
append t "needle"
print [index? find t "needle"  find t "needles"  index? find/case t "needle"  index? find t "9n"]
;== 101 none 101 100
; a first byte with forms in both cases beyond ASCII
t: head insert/dup copy "" "x" 40
append t "^(E9)t^(E9)"
print [index? find t "^(C9)T"  index? find/case t "^(E9)t"  find/case t "^(C9)t"]
;== 41 41 none
