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
