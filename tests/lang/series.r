Tovra [Title: "Conformance: series actions, comparison and find"]

; ---- navigation -----------------------------------------------------------------
s: "abc"
print [mold next tail s index? back s mold at s 0 mold at s 1 mold skip s 100 mold skip s -100]
;== "" 1 "abc" "abc" "" "abc"
print [index? at next s 0 index? at next s -5 mold at tail s -1]   ;== 2 1 "c"
print [mold pick s 0 error-of [first tail s] pick #{0102} 1 mold pick s 4 mold last s]  ;== none script/past-end 1 none #"c"
print [error-of [last ""] error-of [poke s 4 #"x"] error-of [poke s 1 1]] ;== script/past-end script/out-of-range script/invalid-arg

; ---- conversions ------------------------------------------------------------------
print [mold to string! [a b] mold to file! [a b] mold to url! [http www.x.com a] error-of [to email! [a]]]
;== "ab" %a/b http://www.x.com/a script/invalid-arg
print [mold make string! 10 mold make block! 2.9 error-of [make string! 1.2.3]]  ;== "" [] script/invalid-arg
print [mold to block! "a b 1" mold to string! 3.5 mold to integer! "42" mold to decimal! 3]
;== [a b 1] "3.5" 42 3.0
print [mold to char! 65 mold to integer! #"A" mold to tuple! [1 2 3] mold to pair! [1 2] mold to issue! "abc"]
;== #"A" 65 1.2.3 1x2 #abc
print [mold make date! [1 1 2000] mold to time! 3600 mold to binary! "ab" mold as-pair 1 2]
;== 1-Jan-2000 1:00 #{6162} 1x2

; ---- copy / insert / change / remove -----------------------------------------------------
print [mold copy/part skip "abcdef" 4 -2 mold copy/part "abc" 10 mold copy/part b: [1 2 3] next b]
;== "cd" "abc" [1]
print [mold head insert next [1 2 3] [a b] mold head insert/only [1] [a] mold head insert/dup "ab" "x" 3]
;== [1 a b 2 3] [[a] 1] "xxxab"
print [mold head change [1 2 3] 9 mold head change/part "abcd" "X" 2 mold change "abc" "xyz1"]
;== [9 2 3] "Xcd" ""
print [mold head remove/part [1 2 3 4] 2 mold remove tail [1] mold head clear next [1 2 3]]
;== [3 4] [] [1]
b: [1 2 3] append b b print mold b                       ;== [1 2 3 1 2 3]
s: "ab" insert s s print s                               ;== abab
r: random "abc" print [type? r length? r sort copy r]    ;== string 3 abc
print type? random 'a/b/c                                ;== block

; ---- comparison -------------------------------------------------------------------
print [1 = 1.0 $1 = 1.0 "abc" = "ABC" "abc" == "ABC" "abc" < "abcd" [1 2] < [1 2 3] 1.0 = (1.0 + 1e-16)]
;== true false true false true true true
print [strict-equal? 1 1.0 equal? 'a 'A same? "a" "a" [a b] = [A B] error-of [2x3 < 3x2]]  ;== false true false true script/expect-set
print mold sort [1x2 5x1 0x0]                            ;== [0x0 5x1 1x2]

; ---- find / select ----------------------------------------------------------------
print mold find/any "aXbXc" "*X"                         ;== "aXbXc"
print [mold find/any "abc" "a?c" mold select/any "aXbXcd" "*X" mold find/any "abc" "b?d"]
;== "abc" #"c" none
print mold select/any/with "aXbXcd" "+X" "?+"            ;== #"c"
print [mold find/skip "xaxxbx" "b" 3 mold find/skip "xaxbxx" "b" 3]   ;== none "bxx"
print [mold find/part "abc" "abcd" 3 mold find/last "abc" "abcd" mold find/last "abcabc" "bc"]
;== none none "bc"
print [mold find [1 2.0 a "b"] 2 mold find [1 2 3] [2 3] mold find [1 2] integer! mold find ["a"] "A"]
;== none [2 3] [1 2] ["a"]
print [mold find/case "aA" "A" mold find/tail "abc" "b" mold find/match "abc" "ab" mold find/reverse tail "abab" "a"]
;== "A" "c" "c" "ab"
print [mold select [a 1 b 2] 'b mold select/skip [a b c d] 'c 2 mold select [a] 'a]   ;== 2 [d] none
print [mold find [] 1 mold find "" "" mold find "abc" ""]   ;== none none none

; ---- sort / min / max ----------------------------------------------------------------
print [mold sort [3 1 2] mold sort/reverse [3 1 2] mold sort/skip [c 3 a 1 b 2] 2 mold sort "hello"]
;== [1 2 3] [3 2 1] [a 1 b 2 c 3] "ehllo"
print mold sort/compare [1 5 3] func [a b] [a > b]        ;== [5 3 1]
; values of different datatypes order by datatype: words before numbers before text
print mold sort [b "a" 2 1.5 #"c" A]                     ;== [A b 1.5 2 #"c" "a"]
print [mold sort/case ["b" "B" "a"] mold sort ["b" "B" "a"]]   ;== ["B" "a" "b"] ["a" "b" "B"]
print [mold minimum-of [3 1 2 1] mold maximum-of "abca" error-of [minimum-of make bitset! 8]]  ;== [1 2 1] "ca" script/expect-arg
