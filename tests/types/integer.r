Tovra [Title: "integer! arithmetic, overflow and conversions"]

; overflow is checked exactly on every operation
print error-of [2147483647 + 1]        ;== math/overflow
print error-of [-2147483648 + -2147483648] ;== math/overflow
print error-of [-2147483648 - 1]       ;== math/overflow
print error-of [0 - -2147483648]       ;== math/overflow
print error-of [65536 * 65536]         ;== math/overflow
print error-of [-1 * -2147483648]      ;== math/overflow
print error-of [-2147483648 / -1]      ;== math/overflow
print error-of [negate -2147483648]    ;== math/overflow
print error-of [abs -2147483648]       ;== math/overflow
print -2147483647 - 1                  ;== -2147483648
print error-of [1 / 0]                 ;== math/zero-divide
print error-of [1 // 0]                ;== math/zero-divide

; division and remainder
probe 7 / 2                            ;== 3.5
probe 6 / 2                            ;== 3
print 7 // 2                           ;== 1
print -7 // 2                          ;== -1
print 5 // -1                          ;== 0
probe 2 ** 3                           ;== 8.0
probe 0 ** -1                          ;== 0.0

; mixed datatypes go to the wider one
probe 2 + 1.5                          ;== 3.5
probe 2 * $1.25                        ;== $2.50
probe 5 - $1                           ;== $4.00
probe 2 + 1x2                          ;== 3x4
probe 2 * 0:01                         ;== 0:02
probe 2 + 1.2.3                        ;== 3.4.5
probe 1 + 31-Dec-2011                  ;== 1-Jan-2012
print 1 + #"A"                         ;== 66

; comparisons
print 65 = #"A"                        ;== true
print 65 == #"A"                       ;== false
print 1 = 1.0                          ;== true
print 1 == 1.0                         ;== false
print 1 = "1"                          ;== false
print error-of [1 < "1"]               ;== script/expect-set

; random
print random 1                         ;== 1
print random 0                         ;== 0
print found? find [-1 -2 -3] random -3 ;== true
print unset? random/seed 42            ;== true

; conversions
print to integer! #{0100}              ;== 256
print to integer! #FF                  ;== 255
print to integer! "12"                 ;== 12
print to integer! -2.9                 ;== -2
print to integer! true                 ;== 1
print to integer! 1:02:03              ;== 3723
print error-of [to integer! 1e10]      ;== math/overflow
print error-of [to integer! "abc"]     ;== script/invalid-arg
print error-of [to integer! $1]        ;== script/invalid-arg
print make integer! "12"               ;== 12

; ---- integer, decimal and money edge cases ---------------------------------------

; overflow and zero-divide
codes: copy []
foreach b [[2147483647 + 1] [-2147483648 - 1] [65536 * 65536] [-1 * -2147483648] [-2147483648 / -1] [negate -2147483648] [absolute -2147483648] [1 / 0]] [append/only codes error-of b]
probe codes
;== [math/overflow math/overflow math/overflow math/overflow math/overflow math/overflow math/overflow math/zero-divide]

probe 7 // 2                            ;== 1
probe -7 // 2                           ;== -1
probe 5 // -1                           ;== 0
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
