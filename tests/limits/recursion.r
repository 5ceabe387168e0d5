Tovra [Title: "Endless recursion of every kind ends in the language's own error"]
;; skip-torture
;; error: internal/stack-overflow

; Functions calling themselves, directly, in turn, through paths and
; through the arguments they gather.
print error-of [f: func [n] [f n + 1] f 0]                 ;== internal/stack-overflow
print error-of [f: does [g] g: does [f] f]                 ;== internal/stack-overflow
print error-of [o: make object! [f: does [self/f]] o/f]    ;== internal/stack-overflow
print error-of [f: func [x] [f reduce [x]] f 1]            ;== internal/stack-overflow
print error-of [f: func [x] [f f x] f 1]                   ;== internal/stack-overflow
; A block that evaluates itself, and natives that evaluate code.
print error-of [b: [do b] do b]                            ;== internal/stack-overflow
print error-of [b: [if true b] do b]                       ;== internal/stack-overflow
print error-of [b: [reduce b] do b]                        ;== internal/stack-overflow
print error-of [f: does [loop 1 [f]] f]                    ;== internal/stack-overflow
; Every level catching the error below it still ends.
print error-of [f: does [try [f]] f]                       ;== internal/stack-overflow
print error-of [f: does [catch [f]] f]                     ;== internal/stack-overflow
; Rules that call themselves hit parse's own limit.
print error-of [r: [r] parse "a" r]                        ;== script/limit-hit
print error-of [r: [opt "a" r] parse "aaa" r]              ;== script/limit-hit
; A block holding itself molds, copies and compares without looping.
c: copy [] insert/only c c
print error-of [mold c]                                    ;== none
print error-of [copy/deep c]                               ;== internal/stack-overflow
; Deep but finite recursion within the limit works, and the interpreter
; goes on normally after every overflow.
f: func [n] [either n > 0 [1 + f n - 1] [0]]
print f 1000                                              ;== 1000
print 1 + 1                                               ;== 2

; Uncaught, the overflow ends the script with its report.
g: func [n] [g n + 1]
g 0
;== ** Internal Error: Stack overflow
;== ** Where: g
;== ** Near: g n + 1
