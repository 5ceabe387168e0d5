Tovra [Title: "Pair and tuple edge cases"]


probe 1x2 + 3x4                         ;== 4x6
probe 10x10 / 3                         ;== 3x3
probe 10x10 * 1.5                       ;== 15x15
probe error-of [1x2 / 0x1]              ;== math/zero-divide
probe error-of [1x2 > 0x0]              ;== script/expect-set

; pairs order by y first
probe sort [1x2 5x1]                    ;== [5x1 1x2]
probe positive? 0x0                     ;== true
probe negative? 0x0                     ;== false

probe to pair! [3]                      ;== 3x0
probe error-of [to pair! [1 2 3]]       ;== script/invalid-arg
probe to pair! 7                        ;== 7x7

probe 1.2.3 = 1.2.3.0                   ;== true
probe 1.2.3 < 1.2.4                     ;== true
probe 1.2.3 + 1.1.1.1                   ;== 2.3.4.1
probe 100.100.100 * 3                   ;== 255.255.255
probe error-of [10.20.30 / 0]           ;== math/zero-divide

probe error-of [fourth 1.2.3]           ;== script/out-of-range
probe pick 1.2.3 4                      ;== none
t: poke 1.2.3 3 none
probe length? t                         ;== 2

probe to tuple! #{01020304}             ;== 1.2.3.4
probe error-of [to tuple! [1 2 3 4 5 6 7 8 9 10 11]] ;== script/out-of-range
