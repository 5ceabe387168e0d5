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

