Tovra [Title: "Word, context and value natives"]

; ---- set and get --------------------------------------------------------------
set [a b c] [1 2]
print mold reduce [a b c]                           ;== [1 2 none]
set [a b] 5
print [a b]                                         ;== 5 5
o: context [x: 1 y: 2 z: 3]
set o [10]
print mold reduce [o/x o/y o/z]                     ;== [10 2 3]
set/pad o [20]
print mold reduce [o/x o/y o/z]                     ;== [20 none none]
print error-of [set 'q ()]                          ;== script/need-value
set/any 'q ()
print value? 'q                                     ;== false
w: 'a
set [:w] 7
print a                                             ;== 5
print error-of [set [1] 2]                          ;== script/invalid-arg
print error-of [get 'never-set-anywhere]            ;== script/no-value
print unset? get/any 'never-set-anywhere            ;== true
print mold get o                                    ;== [20 none none]
print mold get none                                 ;== none
protect 'a
print error-of [a: 1]                               ;== script/locked-word
print error-of [set 'a 1]                           ;== script/locked-word
unprotect 'a
a: 1
print a                                             ;== 1

; ---- unset, value?, in, bound? -------------------------------------------------
u: 1
unset 'u
print value? 'u                                     ;== false
print value? 1                                      ;== true
print mold in o 'x                                  ;== x
print get in o 'x                                   ;== 20
print mold in o 'nope                               ;== none
print same? o bound? in o 'y                        ;== true
print (get in bound? in o 'y 'y) = o/y              ;== true

; ---- bind, unbind, use -------------------------------------------------------------
blk: [x y]
bind blk o
print mold reduce blk                               ;== [20 none]
print head? bind next [x] o                         ;== true
b2: bind/copy [x] context [x: 99]
print do b2                                         ;== 99
print error-of [do unbind [x]]                      ;== script/not-defined
print use [t] [t: 3 t * 2]                          ;== 6
print value? 't                                     ;== false

; ---- reduce, compose, construct -----------------------------------------------------
print mold reduce [1 + 1 'a]                        ;== [2 a]
bb: 2
print mold reduce/only [a bb 3] [a]                ;== [a 2 3]
; Long reduces, crossing where results stop gathering and move into a block,
; with reduces nested inside; a break mid-way leaves no block behind.
big: make block! 300
repeat i 150 [append big compose/deep [reduce [(i) (i) * 2]]]
r: reduce big
print [length? r mold first r mold pick r 64 mold pick r 65 mold last r]
;== 150 [1 2] [64 128] [65 130] [150 300]
sizes: copy []
foreach n [63 64 65] [b: copy [] loop n [append b [1 + 1]] r: reduce b append sizes reduce [length? r last r]]
print sizes                                         ;== 63 2 64 2 65 2
print mold loop 1 [reduce [1 2 break/return 7 3]]   ;== 7
print mold reduce [a: 1 + 1 a]                      ;== [2 2]
print mold compose [a (1 + 1) ([b c])]              ;== [a 2 b c]
print mold compose/only [a ([b c])]                 ;== [a [b c]]
print mold compose [(()) x]                         ;== [x]
print mold compose/deep [[(1 + 1)]]                 ;== [[2]]
print mold compose [[(1 + 1)]]                      ;== [[(1 + 1)]]
print mold loop 1 [compose [(break/return 5)]]      ;== 5
c: construct [a: 1 + 2 b: none]
print mold reduce [c/a c/b]                         ;== [1 none]

; ---- type?, new-line, alias, as-string ---------------------------------------------
print type? 1                                       ;== integer
print mold type?/word "s"                           ;== string!
nb: [a b c d]
new-line/skip nb true 2
print mold reduce [new-line? nb new-line? next nb new-line? skip nb 2]
;== [true false true]
; The new spelling must not be a word yet, so the script names it in strings.
alias 'print "show-it"
do "show-it {aliased}"                              ;== aliased
print error-of [alias 'print "show-it"]             ;== script/already-used
s: as-binary "ab"
print binary? s                                     ;== true
print string? as-string s                           ;== true
