Tovra [Title: "Set operations on lists, pick on dates and times, and other small edges"]

; the set operations take lists as blocks of their values from the position
print mold union make list! [1 2] make list! [2 3]          ;== make list! [1 2 3]
print mold intersect make list! [1 2 3] make list! [3 2 9]  ;== make list! [2 3]
print mold exclude next make list! [0 1 2] make list! [2 3] ;== make list! [1]
print mold difference make list! [1 2] make list! [2 3]     ;== make list! [1 3]
print mold unique make list! [a b a c b]                    ;== make list! [a b c]
print mold unique/skip make list! [a 1 a 1 b 2] 2           ;== make list! [a 1 b 2]
l: union make list! [1] make list! [2] print [type? l first l second l] ;== list 1 2
print error-of [union make list! [1] [2]]                   ;== script/expect-set

; a path that does not start with a function's word runs as a block of itself
o: make object! [f: func [/r] [either r ["r"] ["no"]] v: 5]
print do to path! [o f r]                                   ;== r
print do to path! [o f]                                     ;== no
print do to path! [o v]                                     ;== 5

; pick on dates and times
print [pick 3-Feb-2001/4:05+1:00 1 pick 3-Feb-2001 2 pick 3-Feb-2001 3] ;== 2001 2 3
print [pick 3-Feb-2001/4:05+1:00 4 pick 3-Feb-2001/4:05+1:00 5 pick 3-Feb-2001 9] ;== 4:05 1:00 none
print [pick 10:20:30 1 pick 10:20:30 2 pick 10:20:30 3]    ;== 10 20 30.0

; a char at or beyond a bitset's size is refused like an integer
print error-of [find make bitset! 8 #"a"]                  ;== script/invalid-arg
print error-of [find make bitset! 8 8]                     ;== script/invalid-arg
print find make bitset! [#"a"] #"a"                         ;== true
print find insert make bitset! 8 #"^A" #"^A"                ;== true

; select/skip on a hash gives a hash
h: select/skip make hash! [a 1 2 b 3 4] 'a 3
print [type? h mold h select h 1]                          ;== hash make hash! [1 2] 2
print type? select/skip [a 1 2] 'a 3                        ;== block

; the scanner takes years below 16384 only
print mold load "1-Jan-16383"                               ;== 1-Jan-16383
print error-of [load "1-Jan-16384"]                         ;== syntax/invalid
print error-of [load "16384-1-1"]                           ;== syntax/invalid
print error-of [to date! "1-1-40000"]                       ;== script/invalid-arg

; a negative amount keeps its sign
print [mold to money! -0.001 mold to money! -0.005 mold $0.001]  ;== -$0.00 -$0.01 $0.00
print [(load mold to money! -0.001) = $0 mold load mold to money! -0.001 mold $1 - $1] ;== true -$0.00 $0.00
