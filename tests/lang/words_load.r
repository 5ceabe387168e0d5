Tovra [Title: "Conformance: words, contexts, load, do, save, print"]

; ---- set / get / unset -----------------------------------------------------------
set [a b c] [1 2] print [a b c]                          ;== 1 2 none
set [a b] 5 print [a b]                                  ;== 5 5
o: make object! [x: 1 y: 2 z: 3]
set o [9] print [o/x o/y o/z]                            ;== 9 2 3
set/pad o [8] print [o/x o/y o/z]                        ;== 8 none none
print [error-of [set 'x ()] error-of [get 'no-such-word-h18] error-of [set [a 1] [2 3]]] ;== script/need-value script/no-value script/invalid-arg
set/any 'x () print [unset? get/any 'x value? 'x]        ;== true false
v: 1 set [a :b] [v v] print [a b]                        ;== v 1
unset [a b] print [value? 'a value? 'b]                  ;== false false
print mold get make object! [p: 1 q: [2]]                ;== [1 [2]]

; ---- bind / use / in / bound? ----------------------------------------------------
print mold bind next [a b] 'print                        ;== [a b]
ctx: context [w: 10]
blk: bind [w + 1] in ctx 'w print do blk                 ;== 11
print [same? ctx bound? in ctx 'w mold in ctx 'nope]      ;== true none
x: 1 use [x] [x: 2] print x                              ;== 1
print use [p q] [p: 3 q: 4 p * q]                        ;== 12

; ---- reduce / compose / construct ------------------------------------------------
a: 1 c: 3 print mold reduce/only [a b c] [b]             ;== [1 b 3]
print mold compose [a (1 + 1) ([b c])]                   ;== [a 2 b c]
print mold compose/only [a (1 + 1) ([b c])]              ;== [a 2 [b c]]
print mold compose [x () y]                              ;== [x y]
print mold compose/deep [[(1 + 1)] (2)]                  ;== [[2] 2]
print mold compose [[(1 + 1)]]                           ;== [[(1 + 1)]]
print mold new-line/skip [a b c d] true 2
;== [
;==     a b
;==     c d
;== ]
print mold third construct [a: 1 + 2 b: c]               ;== [a: 1 b: c]
print mold third construct/with [a: 9] context [a: 1 b: 2]    ;== [a: 9 b: 2]

; ---- alias ----------------------------------------------------------------------
; the new spelling must not be scanned before the alias exists, so it runs from text
alias 'print "imprime-h18"
do {imprime-h18 "one word"}                              ;== one word
print error-of [alias 'print "imprime-h18"]               ;== script/already-used

; ---- load / do ------------------------------------------------------------------
; a loaded block ends with a new-line marker, so mold breaks before its bracket
print mold load "a b"                                    ;== [a b
;== ]
print [mold load "a" mold copy load/all "a" length? load/all "a"]   ;== a [a] 1
print mold load/next "a b"                               ;== [a " b"]
print [block? b: load/next "" empty? b]                  ;== true true
print error-of [load/header "a b"]                       ;== syntax/header
print mold load #{0102}                                  ;== #{0102}
print mold load [1 (2)]                                  ;== [1 (2)]
print do "1 + 2"                                         ;== 3
print mold do/next [1 + 2 3]                             ;== [3 [3]]
print do [1 + 2 3 * 2]                                   ;== 6
print do 'none                                           ;== none
print do :add 1 2                                        ;== 3
print [1 + 1 "a"]                                        ;== 2 a
prin ["x" 1 + 1] print ""                                ;== x 2

; ---- mold / load round trips -------------------------------------------------------
vals: [1 -2.5 "two^/lines" #"3" $6.00 7x8 9.10.11 %file <tag> http://x.y a/b 'c :d e: /f
       [g (h)] #{00FF} 12:30 1-Jan-2000 #iss user@host.com none true]
print equal? vals load mold vals                         ;== true
foreach v vals [if not equal? :v first load/all mold :v [print ["round trip lost" mold :v]]]
print mold load mold "quote^" and brace{"                ;== {quote" and brace^{}
print mold mold/all reduce [none true]                   ;== "[#[none] #[true]]"
