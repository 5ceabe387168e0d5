Tovra [Title: "Sort edge cases"]


probe sort [3 1 2 1]                    ;== [1 1 2 3]
; equal keys keep their order, also reversed
probe sort/skip [3 "x" 1 "a" 2 "y" 1 "b"] 2 ;== [1 "a" 1 "b" 2 "y" 3 "x"]
probe sort/skip/reverse [3 "x" 1 "a" 2 "y" 1 "b"] 2 ;== [3 "x" 2 "y" 1 "a" 1 "b"]
probe sort/compare [[1 a] [0 b] [1 c] [0 d]] 1 ;== [[0 b] [0 d] [1 a] [1 c]]
probe sort/reverse/compare [[1 a] [0 b] [1 c] [0 d]] 1 ;== [[1 a] [1 c] [0 b] [0 d]]

; /skip orders by the first field, /all by all of them
probe sort/skip [b 2 a 1] 2             ;== [a 1 b 2]
probe sort/skip [b 2 a 3 a 1] 2         ;== [a 3 a 1 b 2]
probe sort/skip/all [b 2 a 3 a 1] 2     ;== [a 1 a 3 b 2]
probe error-of [sort/skip [1 2 3] 2]    ;== script/invalid-arg

; /compare with a field number
probe sort/compare [[1 3] [2 1] [3 2]] 2 ;== [[2 1] [3 2] [1 3]]
probe error-of [sort/compare [[1 3] [2]] 2] ;== script/past-end

; /compare with a function
probe sort/compare [1 3 2] func [a b] [a > b] ;== [3 2 1]
probe error-of [sort/compare [1 3 2] func [a b c] [a > b]] ;== script/invalid-arg

; comparator blocks: field numbers, ranges and directions
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [1 2] ;== [a 1 a 9 b 1 b 2]
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [1 reverse 2] ;== [a 9 a 1 b 2 b 1]
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [2 1] ;== [a 1 b 1 b 2 a 9]
probe sort/skip/compare [b 2 a 9 a 1 b 1] 2 [1 to 2] ;== [a 1 a 9 b 1 b 2]
probe sort/reverse/skip/compare [b 2 a 9 a 1 b 1] 2 [1 2] ;== [b 2 b 1 a 9 a 1]
probe error-of [sort/skip/compare [b 2 a 9] 2 [3]] ;== script/past-end
probe error-of [sort/skip/compare [b 2 a 9] 2 [0]] ;== script/invalid-arg
probe sort/compare [[b 2] [a 9] [a 1]] [reverse 1 2] ;== [[b 2] [a 9] [a 1]]
; all over sub-blocks of different lengths ends when both run out
probe sort/compare [[1 2 3] [1 2] [0 5] [1 2]] [all] ;== [[0 5] [1 2] [1 2] [1 2 3]]
probe error-of [sort/compare [1 2] [1]] ;== script/invalid-arg
probe error-of [sort/compare "ab" [1]]  ;== script/invalid-arg
