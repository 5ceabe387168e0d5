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
