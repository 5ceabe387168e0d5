Tovra [Title: "Unbounded recursion raises stack-overflow instead of crashing"]
;; skip-torture
;; error: 902

down: func [n] [down n + 1]
print code-of [down 0]                          ;== 902
; the interpreter goes on normally afterwards
print 1 + 1                                     ;== 2
print code-of [down 0]                          ;== 902
forever-down: func [] [forever-down]
forever-down
;== ** Internal Error: Stack overflow
;== ** Where: forever-down
;== ** Near: forever-down
