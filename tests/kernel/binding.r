Tovra [Title: "Contexts and binding"]

o: make object! [a: 1 a: 2]
print o/a                                     ;== 2

x: 1 y: 2
b: [x y]
bind b make object! [x: 10]
print reduce b                                ;== 10 2

use [a 1 b] [a: 5 b: 6 print a + b]           ;== 11

f: func [a [integer! decimal!] b] [a + b]
print f 1 2                                   ;== 3
print error? try [func [a a] []]              ;== true
print error? try [func [a:] []]               ;== true

p: make object! [n: 1 get-n: func [] [n]]
c: make p [n: 2]
print p/get-n                                 ;== 1
print c/get-n                                 ;== 2


; contexts of many keys: words found whatever their case, in nested blocks
; and parens, the first key of a spelling wins, other words stay as they were
o: make object! [a: 1 b: 2 c: 3 d: 4 e: 5 f: 6 g: 7 h: 8 i: 9 j: 10 blk: [a B [c [D]] (e + F) k]]
k: 'outside
print reduce bind [a b c d e f g h i j] o     ;== 1 2 3 4 5 6 7 8 9 10
print do bind [A + B + C + D + E + F + G + H + I + J] o  ;== 55
print get o/blk/1                             ;== 1
print do o/blk/4                              ;== 11
print mold reduce [o/blk/2 o/blk/5]           ;== [B k]
print get o/blk/2                             ;== 2
print get o/blk/5                             ;== outside
f: func [a b c d e f g h i /local j k l m] [j: 1 k: 2 l: 3 m: 4 reduce [a i j m]]
print f 1 2 3 4 5 6 7 8 9                     ;== 1 9 1 4
o2: make o [a: 99 extra: [a b j]]
print reduce o2/extra                         ;== 99 2 10
print reduce [o/a get first o/blk get first o2/blk]  ;== 1 1 99
