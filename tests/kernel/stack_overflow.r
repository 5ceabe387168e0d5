Tovra [Title: "Unbounded recursion raises stack-overflow instead of crashing"]
;; skip-torture
;; error: internal/stack-overflow

down: func [n] [down n + 1]
print error-of [down 0]                         ;== internal/stack-overflow
; the interpreter goes on normally afterwards
print 1 + 1                                     ;== 2
print error-of [down 0]                         ;== internal/stack-overflow
; a recursion that overflows leaves the function callable, each level with
; its own argument
sum-down: func [n] [either n = 0 [0] [n + sum-down n - 1]]
print error-of [sum-down 100000000]             ;== internal/stack-overflow
print sum-down 100                              ;== 5050
forever-down: func [] [forever-down]
forever-down
;== ** Internal Error: Stack overflow
;== ** Where: forever-down
;== ** Near: forever-down
