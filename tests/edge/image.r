Tovra [Title: "Image edge cases"]


i: make image! 2x2
probe i/size                            ;== 2x2
probe pick i 1                          ;== 0.0.0.0
probe length? i                         ;== 4
probe index?/xy tail i                  ;== 0x2

; 255 in a pixel is full transparency, the colour stays; 3 components keep T
poke i 1 10.20.30.0
poke i 1 255
probe pick i 1                          ;== 10.20.30.255
poke i 2 1.2.3.4
poke i 2 5.6.7
probe pick i 2                          ;== 5.6.7.4

; a pair offset moves like skip; copy/part with a pair copies a rectangle
i: make image! [2x2 #{000000 010101 020202 030303}]
probe index? at i 1x1                   ;== 4
probe index? skip i 1x0                 ;== 2
c: copy/part at i 1x1 1x1
print [c/size pick c 1]                 ;== 1x1 3.3.3.0
c: copy/part i 2x1
print [c/size pick c 2]                 ;== 2x1 1.1.1.0

; size keeps the pixels
j: make image! [2x2 #{000000 010101 020202 030303}]
j/size: 4x1
print [j/size pick j 4]                 ;== 4x1 3.3.3.0

; image size from binary length
foreach n [400 39996 40000 4] [b: head insert/dup copy #{} #{01} n i: to image! b print i/size] ;== 100x1
;== 100x100
;== 500x20
;== 1x1

probe error-of [find/case make image! 2x2 1.1.1] ;== script/cannot-use
i: make image! 3x1 poke i 2 255 poke i 3 255
probe index? find i 255                 ;== 2

; xor of different shapes covers both
a: make image! [2x1 #{FFFFFF FFFFFF}]
b: make image! [1x2 #{FFFFFF FFFFFF}]
c: a xor b
print [c/size pick c 1 pick c 1x1 pick c 2 pick c 3] ;== 2x2 0.0.0.0 0.0.0.0 255.255.255.0 255.255.255.0

; /dup with a pair adds a row
i: make image! 2x2
insert/dup i 1.2.3 2x1
print [i/size pick i 1 pick i 2 pick i 3] ;== 2x3 1.2.3.0 1.2.3.0 0.0.0.0
