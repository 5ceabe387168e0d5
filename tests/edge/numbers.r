Tovra [Title: "Integer, decimal and money edge cases"]

; overflow and zero-divide
codes: copy []
foreach b [[2147483647 + 1] [-2147483648 - 1] [65536 * 65536] [-1 * -2147483648] [-2147483648 / -1] [negate -2147483648] [absolute -2147483648] [1 / 0]] [append/only codes error-of b]
probe codes
;== [math/overflow math/overflow math/overflow math/overflow math/overflow math/overflow math/overflow math/zero-divide]

probe 7 / 2                             ;== 3.5
probe 6 / 2                             ;== 3
probe 7 // 2                            ;== 1
probe -7 // 2                           ;== -1
probe 5 // -1                           ;== 0
probe 2 ** 3                            ;== 8.0
probe 0 ** -1                           ;== 0.0
probe 2.5 ** 0                          ;== 1.0

probe 0.1 + 0.2 = 0.3                   ;== true
probe strict-equal? 1 1.0               ;== false
probe equal? 65 #"A"                    ;== true

; random over integers
ok: true loop 20 [if 1 <> random 1 [ok: false]] probe ok ;== true
seen: [] loop 100 [r: random -3 if not find seen r [append seen r]] probe sort seen ;== [-3 -2 -1]
probe random 0                          ;== 0
probe unset? random/seed 5              ;== true

; conversions
probe to integer! #{0100}               ;== 256
probe to integer! #FF                   ;== 255
probe error-of [to integer! 1e10]       ;== math/overflow
probe to integer! "12"                  ;== 12
probe to decimal! [15 -1]               ;== 1.5
probe to decimal! 0:00:01.5             ;== 1.5

; money and currencies
probe $1 + USD$1                        ;== $2.00
probe error-of [USD$1 + $1]             ;== script/wrong-denom
probe $1 * 3                            ;== $3.00
probe $3 / $1                           ;== 3.0
m: make money! [usd 10 50]
probe m                                 ;== usd$10.50
probe second m                          ;== 10.5
