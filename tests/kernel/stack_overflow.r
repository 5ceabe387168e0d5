Tovra [Title: "Unbounded recursion raises stack-overflow instead of crashing"]
;; skip-torture
;; error: internal/stack-overflow

down: func [n] [down n + 1]
print error-of [down 0]                         ;== internal/stack-overflow
; the interpreter goes on normally afterwards
print 1 + 1                                     ;== 2
print error-of [down 0]                         ;== internal/stack-overflow
forever-down: func [] [forever-down]
forever-down
;== ** Internal Error: Stack overflow
;== ** Where: forever-down
;== ** Near: forever-down
