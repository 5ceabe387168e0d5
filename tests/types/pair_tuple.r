Tovra [Title: "pair! and tuple! component rules"]


probe 1x2 + 3x4                        ;== 4x6
probe 10x10 / 3                        ;== 3x3
probe 10x10 * 1.5                      ;== 15x15
probe minimum 1x5 3x2                  ;== 1x2
print error-of [1x2 / 0x1]             ;== math/zero-divide
print error-of [1x2 > 0x0]             ;== script/expect-set
print error-of [-2147483648x1 / -1]    ;== math/overflow
print positive? 0x0                    ;== true
print negative? 0x0                    ;== false
probe sort [1x2 5x1]                   ;== [5x1 1x2]
probe to pair! [3]                     ;== 3x0
probe to pair! 7                       ;== 7x7
print error-of [to pair! [1 2 3]]      ;== script/invalid-arg
p: 4x5
p/y: 9
probe p                                ;== 4x9
print p/x                              ;== 4

print 1.2.3 = 1.2.3.0                  ;== true
print 1.2.3 < 1.2.4                    ;== true
probe 1.2.3 + 1.1.1.1                  ;== 2.3.4.1
probe 200.0.0 + 100                    ;== 255.100.100
probe 1.2.3 - 5                        ;== 0.0.0
probe 100.100.100 * 3                  ;== 255.255.255
print error-of [10.20.30 / 0]          ;== math/zero-divide
print error-of [fourth 1.2.3]          ;== script/out-of-range
print pick 1.2.3 4                     ;== none
print length? poke 1.2.3 3 none        ;== 2
t: 1.2.3
t/3: none
print length? t                        ;== 2
t/1: 300
print [t/1 t/2 length? t]              ;== 255 2 2
probe to tuple! #{01020304}            ;== 1.2.3.4
print error-of [to tuple! [1 2 3 4 5 6 7 8 9 10 11]] ;== script/out-of-range

; ---- pair and tuple edge cases ---------------------------------------------------

probe error-of [1x2 / 0x1]              ;== math/zero-divide
probe error-of [1x2 > 0x0]              ;== script/expect-set

; pairs order by y first
probe positive? 0x0                     ;== true
probe negative? 0x0                     ;== false

probe error-of [to pair! [1 2 3]]       ;== script/invalid-arg

probe 1.2.3 = 1.2.3.0                   ;== true
probe 1.2.3 < 1.2.4                     ;== true
probe error-of [10.20.30 / 0]           ;== math/zero-divide

probe error-of [fourth 1.2.3]           ;== script/out-of-range
probe pick 1.2.3 4                      ;== none
t: poke 1.2.3 3 none
probe length? t                         ;== 2

probe error-of [to tuple! [1 2 3 4 5 6 7 8 9 10 11]] ;== script/out-of-range
