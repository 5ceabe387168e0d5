Tovra [Title: "math natives"]


probe sine 180                         ;== 0.0
probe cosine 90                        ;== 0.0
probe sine -180                        ;== 0.0
print (sine 30) = 0.5                  ;== true
print (sine -30) = -0.5                ;== true
print code-of [tangent 90]             ;== 401
print code-of [tangent -90]            ;== 401
print (tangent 45) = 1.0               ;== true
probe arcsine 1                        ;== 90.0
print (arcsine/radians 1) = 1.5707963267948966 ;== true
print code-of [arccosine 2]            ;== 401
print code-of [log-10 0]               ;== 402
print code-of [log-e -1]               ;== 402
probe square-root 0                    ;== 0.0
print (log-2 8) = 3.0                  ;== true
print code-of [exp 1000]               ;== 401
probe log-10 1000                      ;== 3.0
