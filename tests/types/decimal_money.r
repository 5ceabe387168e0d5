Tovra [Title: "decimal! and money!: near-equality, arithmetic, currencies"]


print 0.1 + 0.2 = 0.3                  ;== true
print 0.1 + 0.2 > 0.3                  ;== false
print 1.0 = 1.0000001                  ;== false
probe 2.5 ** 0                         ;== 1.0
probe minimum 2.5 1                    ;== 1.0
probe 1.5 - $1                         ;== $0.50
probe 1.5 * 10x10                      ;== 15x15
probe 7.5 // 2                         ;== 1.5
print error-of [1.0 / 0.0]             ;== math/zero-divide
print error-of [1e308 * 10]            ;== math/overflow
print error-of [1.5 + "a"]             ;== script/cannot-use
probe complement 5.7                   ;== -6
print odd? 3.9                         ;== true
probe to decimal! [15 -1]              ;== 1.5
probe to decimal! 0:00:01.5            ;== 1.5
probe to decimal! "2.5"                ;== 2.5
print error-of [to decimal! [1 400]]   ;== math/overflow

; money keeps its currency; currencies must match by prefix
probe $1 + USD$1                       ;== $2.00
print error-of [USD$1 + $1]            ;== script/wrong-denom
print error-of [USD$1 + EUR$1]         ;== script/wrong-denom
probe $1 * 3                           ;== $3.00
probe $3 / $1                          ;== 3.0
probe USD$3 / 2                        ;== USD$1.50
print error-of [$1 * $1]               ;== script/expect-set
print error-of [$1 > 0]                ;== script/expect-set
print $2 > $1                          ;== true
print $1 = 1.0                         ;== false
probe negate USD$2                     ;== -USD$2.00
probe make money! [usd 10 50]          ;== usd$10.50
probe second USD$1.50                  ;== 1.5
probe first USD$1.50                   ;== "USD"
m: $1.50
m/2: 7
probe m                                ;== $7.00
print error-of [make money! [dollars 1]] ;== script/invalid-arg

; rounding (the boot's round works through this arithmetic)
print round 2.5                        ;== 3
print round -2.5                       ;== -3
print round/even 2.5                   ;== 2
print round/even 3.5                   ;== 4
print round/down 2.7                   ;== 2
print round/floor -2.3                 ;== -3
print round/ceiling 2.1                ;== 3
print round/half-down 2.5              ;== 2
probe round/to 1.2345 0.01             ;== 1.23
probe round/to $1.125 $0.01            ;== $1.13
probe round $2.5                       ;== $3.00

; decimals written for people: fifteen significant digits, an exponent
; outside 1E-4 .. 1E+15, short fractions as they were written
print mold [0.0001 0.00001 999999999999999.0 1e15 -0.5 100.0 0.0015 123456.789]
;== [0.0001 1E-5 999999999999999.0 1E+15 -0.5 100.0 0.0015 123456.789]
print mold [-12.25 0.1234567890123 2.5e14 -0.0]
;== [-12.25 0.1234567890123 250000000000000.0 0.0]
print [mold 0.1 + 0.2 mold 1.0 / 3 mold 2.0 / 3 mold 1e15 - 1]
;== 0.3 0.333333333333333 0.666666666666667 999999999999999.0
