Tovra [Title: "math natives"]


probe sine 180                         ;== 0.0
probe cosine 90                        ;== 0.0
probe sine -180                        ;== 0.0
print (sine 30) = 0.5                  ;== true
print (sine -30) = -0.5                ;== true
print error-of [tangent 90]            ;== math/overflow
print error-of [tangent -90]           ;== math/overflow
print (tangent 45) = 1.0               ;== true
probe arcsine 1                        ;== 90.0
print (arcsine/radians 1) = 1.5707963267948966 ;== true
print error-of [arccosine 2]           ;== math/overflow
print error-of [log-10 0]              ;== math/positive
print error-of [log-e -1]              ;== math/positive
probe square-root 0                    ;== 0.0
print (log-2 8) = 3.0                  ;== true
print error-of [exp 1000]              ;== math/overflow
probe log-10 1000                      ;== 3.0

; ---- math native edge cases ------------------------------------------------------

near?: func [a b] [1e-12 > abs a - b]

probe near? sine 30 0.5                 ;== true
probe near? sine -30 -0.5               ;== true

probe error-of [tangent 90]             ;== math/overflow
probe error-of [tangent -90]            ;== math/overflow
probe near? tangent 45 1.0              ;== true

probe near? arcsine/radians 1 pi / 2    ;== true
probe error-of [arccosine 2]            ;== math/overflow

probe error-of [log-10 0]               ;== math/positive
probe error-of [log-e -1]               ;== math/positive
probe near? log-2 8 3.0                 ;== true

probe error-of [exp 1000]               ;== math/overflow
