Tovra [Title: "Endless recursion of every kind ends in the language's own error"]
;; skip-torture
;; error: 902

outcome: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] ["none-raised"]
]

; Functions calling themselves, directly, in turn, through paths and
; through the arguments they gather.
print outcome [f: func [n] [f n + 1] f 0]                 ;== [902 stack-overflow]
print outcome [f: does [g] g: does [f] f]                 ;== [902 stack-overflow]
print outcome [o: make object! [f: does [self/f]] o/f]    ;== [902 stack-overflow]
print outcome [f: func [x] [f reduce [x]] f 1]            ;== [902 stack-overflow]
print outcome [f: func [x] [f f x] f 1]                   ;== [902 stack-overflow]
; A block that evaluates itself, and natives that evaluate code.
print outcome [b: [do b] do b]                            ;== [902 stack-overflow]
print outcome [b: [if true b] do b]                       ;== [902 stack-overflow]
print outcome [b: [reduce b] do b]                        ;== [902 stack-overflow]
print outcome [f: does [loop 1 [f]] f]                    ;== [902 stack-overflow]
; Every level catching the error below it still ends.
print outcome [f: does [try [f]] f]                       ;== [902 stack-overflow]
print outcome [f: does [catch [f]] f]                     ;== [902 stack-overflow]
; Rules that call themselves hit parse's own limit.
print outcome [r: [r] parse "a" r]                        ;== [330 limit-hit]
print outcome [r: [opt "a" r] parse "aaa" r]              ;== [330 limit-hit]
; A block holding itself molds, copies and compares without looping.
c: copy [] insert/only c c
print outcome [mold c]                                    ;== none-raised
print outcome [copy/deep c]                               ;== [902 stack-overflow]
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
