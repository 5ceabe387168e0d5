Tovra [Title: "math natives"]


probe sine 180                         ;== 0.0
probe cosine 90                        ;== 0.0
probe sine -180                        ;== 0.0
print (sine 30) = 0.5                  ;== true
print (sine -30) = -0.5                ;== true
print (tangent 45) = 1.0               ;== true
probe arcsine 1                        ;== 90.0
print (arcsine/radians 1) = 1.5707963267948966 ;== true
probe square-root 0                    ;== 0.0
print (log-2 8) = 3.0                  ;== true
probe log-10 1000                      ;== 3.0

; ---- math native edge cases ------------------------------------------------------

near?: func [a b] [1e-12 > abs a - b]

probe near? sine 30 0.5                 ;== true
probe near? sine -30 -0.5               ;== true

probe near? tangent 45 1.0              ;== true
probe near? arcsine/radians 1 pi / 2    ;== true
probe near? log-2 8 3.0                 ;== true

; ---- out of the domain: the error each raises ------------------------------------

foreach code [[tangent 90] [tangent -90] [arccosine 2] [log-10 0] [log-e -1] [exp 1000]] [
    print [mold code error-of code]
]
;== [tangent 90] math/overflow
;== [tangent -90] math/overflow
;== [arccosine 2] math/overflow
;== [log-10 0] math/positive
;== [log-e -1] math/positive
;== [exp 1000] math/overflow
