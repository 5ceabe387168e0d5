Tovra [Title: "Math native edge cases"]

near?: func [a b] [1e-12 > abs a - b]

probe sine 180                          ;== 0.0
probe cosine 90                         ;== 0.0
probe sine -180                         ;== 0.0
probe near? sine 30 0.5                 ;== true
probe near? sine -30 -0.5               ;== true

probe code-of [tangent 90]              ;== 401
probe code-of [tangent -90]             ;== 401
probe near? tangent 45 1.0              ;== true

probe arcsine 1                         ;== 90.0
probe near? arcsine/radians 1 pi / 2    ;== true
probe code-of [arccosine 2]             ;== 401

probe code-of [log-10 0]                ;== 402
probe code-of [log-e -1]                ;== 402
probe square-root 0                     ;== 0.0
probe near? log-2 8 3.0                 ;== true

probe code-of [exp 1000]                ;== 401
